/* qv7042_adsp_dts: the parameter block handed to the ADSP and the one entry point
 * that builds it from the chip's device-tree node. C-compatible: kernel callers,
 * the C++ module and the host tools all include this one declaration. */
#ifndef QV7042_ADSP_H
#define QV7042_ADSP_H

#include "../include/kernel/kernel_types.h"
#include "../include/dts/adsp_wlc.h"

#ifdef __cplusplus
extern "C" {
#endif

struct device_node;

/* The nine RX FOD sets; the value is the index of the set everywhere. */
enum qv7042_rx_fod_tx_gear {
	RX_FOD_BEGIN = 0,
	RX_FOD_5V_5V_COMMON = RX_FOD_BEGIN,
	RX_FOD_9V_5V_COMMON,
	RX_FOD_9V_5V_TQ57N,
	RX_FOD_9V_5V_RZ19K,
	RX_FOD_15V_9V_COMMON,
	RX_FOD_15V_9V_TQ57N,
	RX_FOD_20V_15V_COMMON,
	RX_FOD_20V_15V_VE741,
	RX_FOD_20V_15V_TQ57N,
	RX_FOD_END,
};

/* The five columns of one row of "fod_para_group". */
enum wls_rx_fod_small_coil_info {
	SC_TX_VERSION = 0,
	SC_RX_FOD_5V_5V,
	SC_RX_FOD_9V_5V,
	SC_RX_FOD_15V_9V,
	SC_RX_FOD_20V_15V,
	SC_TX_INFO_TOTAL,
};

/* Slots of dummy_config: byte v configures the dummy load for slot v. */
enum qv7042_rx_dummy_config_info {
	QV7042_DUMMY_LOAD_CONFIG_SSP = 0,
	QV7042_DUMMY_LOAD_CONFIG_NOMOD_B,
	QV7042_DUMMY_LOAD_CONFIG_MOD_B,
	QV7042_DUMMY_LOAD_CONFIG_NOMOD,
	QV7042_DUMMY_LOAD_CONFIG_MOD,
	QV7042_DUMMY_LOAD_CONFIG_NOMOD_NOIOUT,
	QV7042_DUMMY_LOAD_CONFIG_NOIOUT,
	QV7042_DUMMY_LOAD_CONFIG_MAX,
};

#define QV7042_RX_FOD_DATA_LEN 30
#define QV7042_FOD_PARA_GROUP_MAX 15
#define QV7042_LDO_CFG_LEN 8
#define QV7042_TX_FOD_TH_LEN 16
#define QV7042_EPP_PLOSS_LEN 30

/* One RX FOD set as the ADSP sees it: byte-aligned, packed back to back. */
struct qv7042_rx_fod_data_config {
	u8 index;                          /* the set's index, equal to its position */
	u8 rx_fod[QV7042_RX_FOD_DATA_LEN]; /* the set's bytes as in the property */
};

/* One transmitter version and the RX FOD set chosen for each voltage pair. */
struct qv7042_fod_para_group_config {
	u32 tx_version; /* accepted TX version; 0 when the list did not reach it */
	u32 reserved;   /* always 0 */
	u32 rx_fod[SC_TX_INFO_TOTAL - 1]; /* set index for 5V_5V, 9V_5V, 15V_9V, 20V_15V */
};

/* The parameter block: little-endian, natural alignment, no header. */
struct qv7042_adsp_config {
	u8 rx_ldo_cfg_5v[QV7042_LDO_CFG_LEN];  /* "rx_ldo_cfg_5v" */
	u8 rx_ldo_cfg_9v[QV7042_LDO_CFG_LEN];  /* "rx_ldo_cfg_9v", read after 5v */
	u8 rx_ldo_cfg_12v[QV7042_LDO_CFG_LEN]; /* never filled: always 0 */
	u8 rx_ldo_cfg_sc[QV7042_LDO_CFG_LEN];  /* "rx_ldo_cfg_sc", read after 9v */
	int tx_q_limit;                        /* "tx_q_limit" */
	int tx_fod_en;                         /* "tx_fod_en" */
	int tx_fod_fop;                        /* "tx_fod_fop_th" */
	int tx_fod_lv_cur;                     /* "tx_fod_lv_cur" */
	int tx_fod_hv_cur;                     /* "tx_fod_hv_cur" */
	int tx_fod_voltage;                    /* "tx_fod_voltage" */
	int tx_fod_trig_cnt;                   /* "tx_fod_trig_cnt" */
	int tx_fod_pre_trig_cnt;               /* "tx_fod_pre_trig_cnt" */
	u8 tx_fod_th[QV7042_TX_FOD_TH_LEN];    /* "tx_fod_th" */
	int rx_ss_good_lth;                    /* "rx_ss_good_lth" */
	int product_isolation;                 /* "product_isolation" */
	int full_bridge_ith;                   /* "full_bridge_ith" */
	int tx_ping_ocp_th;                    /* "tx_ping_ocp_th" */
	u32 gpio_en_type;                      /* enable line */
	u32 gpio_en;
	u32 gpio_en_pmic_index;
	u32 gpio_en_valid_val;
	u32 gpio_en_vol_src_type;
	u32 gpio_sleep_en_type;                /* sleep-enable line */
	u32 gpio_sleep_en;
	u32 gpio_sleep_en_pmic_index;
	u32 gpio_sleep_en_vol_src_type;
	u32 gpio_pwr_good_type;                /* power-good line */
	u32 gpio_pwr_good;
	u32 gpio_pwr_good_pmic_index;
	u32 gpio_pwr_good_vol_src_type;
	u32 i2c_instance;                      /* I2C bus */
	u32 i2c_reg;
	u32 irq_type;                          /* interrupt */
	u32 irq_pmic_index;
	u32 irq_slave_id;
	u32 irq_base_reg;
	u32 irq_pim_mask;
	u32 irq_gpio_num;
	u32 irq_power_source;
	u32 enhance_ping_irq_type;             /* enhanced-ping interrupt */
	u32 enhance_ping_irq_pmic_index;
	u32 enhance_ping_irq_slave_id;
	u32 enhance_ping_irq_base_reg;
	u32 enhance_ping_irq_pim_mask;
	u32 enhance_ping_irq_gpio_num;
	u32 enhance_ping_irq_power_source;
	struct wlc_temp_para temp_para[WLC_TEMP_PARA_MAX];     /* shared temperature parser */
	struct wlc_time_para time_para[WLC_TIME_PARA_MAX];     /* shared time parser */
	struct qv7042_rx_fod_data_config rx_fod_data_config[RX_FOD_END]; /* prefix of sets read */
	/* one gap byte at 595 */
	struct qv7042_fod_para_group_config multi_tx_config[QV7042_FOD_PARA_GROUP_MAX];
	u8 rx_epp_cail_ploss[QV7042_EPP_PLOSS_LEN];            /* "rx_epp_cail_ploss" */
	u8 rx_epp_pt_ploss[QV7042_EPP_PLOSS_LEN];              /* "rx_epp_pt_ploss" */
	struct wlc_mode_cfg_para mode_cfg_para[WLC_MODE_CFG_PARA_MAX]; /* shared mode parser */
	u8 dummy_config[QV7042_DUMMY_LOAD_CONFIG_MAX];         /* "dummy_config", by slot */
	/* one gap byte at 1103 */
};

#define QV7042_ADSP_CONFIG_SIZE 1104

ASSERT_STRUCT_SIZE(struct qv7042_rx_fod_data_config, 31);
ASSERT_STRUCT_OFFSET(struct qv7042_rx_fod_data_config, rx_fod, 1);
ASSERT_STRUCT_SIZE(struct qv7042_fod_para_group_config, 24);
ASSERT_STRUCT_OFFSET(struct qv7042_fod_para_group_config, reserved, 4);
ASSERT_STRUCT_OFFSET(struct qv7042_fod_para_group_config, rx_fod, 8);

ASSERT_STRUCT_SIZE(struct qv7042_adsp_config, QV7042_ADSP_CONFIG_SIZE);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, rx_ldo_cfg_5v, 0);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, rx_ldo_cfg_9v, 8);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, rx_ldo_cfg_12v, 16);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, rx_ldo_cfg_sc, 24);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, tx_q_limit, 32);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, tx_fod_en, 36);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, tx_fod_fop, 40);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, tx_fod_lv_cur, 44);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, tx_fod_hv_cur, 48);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, tx_fod_voltage, 52);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, tx_fod_trig_cnt, 56);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, tx_fod_pre_trig_cnt, 60);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, tx_fod_th, 64);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, rx_ss_good_lth, 80);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, product_isolation, 84);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, full_bridge_ith, 88);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, tx_ping_ocp_th, 92);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, gpio_en_type, 96);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, gpio_en, 100);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, gpio_en_pmic_index, 104);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, gpio_en_valid_val, 108);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, gpio_en_vol_src_type, 112);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, gpio_sleep_en_type, 116);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, gpio_sleep_en, 120);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, gpio_sleep_en_pmic_index, 124);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, gpio_sleep_en_vol_src_type, 128);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, gpio_pwr_good_type, 132);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, gpio_pwr_good, 136);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, gpio_pwr_good_pmic_index, 140);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, gpio_pwr_good_vol_src_type, 144);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, i2c_instance, 148);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, i2c_reg, 152);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, irq_type, 156);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, irq_pmic_index, 160);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, irq_slave_id, 164);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, irq_base_reg, 168);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, irq_pim_mask, 172);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, irq_gpio_num, 176);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, irq_power_source, 180);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, enhance_ping_irq_type, 184);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, enhance_ping_irq_pmic_index, 188);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, enhance_ping_irq_slave_id, 192);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, enhance_ping_irq_base_reg, 196);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, enhance_ping_irq_pim_mask, 200);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, enhance_ping_irq_gpio_num, 204);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, enhance_ping_irq_power_source, 208);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, temp_para, 212);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, time_para, 260);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, rx_fod_data_config, 316);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, multi_tx_config, 596);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, rx_epp_cail_ploss, 956);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, rx_epp_pt_ploss, 986);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, mode_cfg_para, 1016);
ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, dummy_config, 1096);

/**
 * qv7042_adsp_parse_dts() - Build the ADSP parameter block from the chip's node.
 * @np: the chip's device-tree node
 * @para: where the new block is stored
 * @size: where the block's size is stored
 *
 * Reads the node's properties into a new zero-filled block, each into its
 * field; a word property the node lacks gets its default. Nothing is written
 * through @para or @size on failure.
 *
 * Context: Process context; may sleep (the block is allocated with GFP_KERNEL).
 * Return:
 * * 0 - *@para is the block, which the caller owns and releases with kfree();
 *   *@size is QV7042_ADSP_CONFIG_SIZE
 * * -EINVAL - @np, @para or @size is NULL
 * * -ENOMEM - an allocation failed
 */
int qv7042_adsp_parse_dts(struct device_node *np, struct qv7042_adsp_config **para, u32 *size);

#ifdef __cplusplus
}
#endif

#endif
