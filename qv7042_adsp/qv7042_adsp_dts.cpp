// qv7042_adsp_parse_dts: the entry point, the fixed sequence of steps, and the
// steps that read plain words and byte arrays straight into the block.
#include "qv7042_dev_info.h"
#include "../include/dts/tarvel.h"
#include "../include/dts/adsp_wlc.h"

namespace {
// One 32-bit property read into the block field at the given offset.
struct qv7042_u32_prop {
	const char *name;
	unsigned short offset;
	u32 def;
};

// One byte-array property; the length is always the whole field.
struct qv7042_u8_prop {
	const char *name;
	unsigned short offset;
	unsigned short len;
};

#define QV7042_FIELD(field) (unsigned short)__builtin_offsetof(struct qv7042_adsp_config, field)
#define QV7042_U32(prop, field, def) { prop, QV7042_FIELD(field), def }
#define QV7042_SAME_NAME(field) QV7042_U32(#field, field, 0)
#define QV7042_U8(prop, field) \
	{ prop, QV7042_FIELD(field), sizeof(((struct qv7042_adsp_config *)0)->field) }

// Read order, not block order: the thresholds sit after the TX FOD words.
const qv7042_u32_prop qv7042_basic_props[] = {
	QV7042_U32("rx_ss_good_lth", rx_ss_good_lth, 110),
	QV7042_U32("full_bridge_ith", full_bridge_ith, 200),
	QV7042_U32("product_isolation", product_isolation, 0),
	QV7042_U32("tx_ping_ocp_th", tx_ping_ocp_th, 2500),
};

// The LDO arrays form a chain: each is read only when the one before it was.
const qv7042_u8_prop qv7042_ldo_props[] = {
	QV7042_U8("rx_ldo_cfg_5v", rx_ldo_cfg_5v),
	QV7042_U8("rx_ldo_cfg_9v", rx_ldo_cfg_9v),
	QV7042_U8("rx_ldo_cfg_sc", rx_ldo_cfg_sc),
};

// The 29 wiring words, in block order; each property bears its field's name.
const qv7042_u32_prop qv7042_gpio_irq_props[] = {
	QV7042_SAME_NAME(gpio_en_type),
	QV7042_SAME_NAME(gpio_en),
	QV7042_SAME_NAME(gpio_en_pmic_index),
	QV7042_SAME_NAME(gpio_en_valid_val),
	QV7042_SAME_NAME(gpio_en_vol_src_type),
	QV7042_SAME_NAME(gpio_sleep_en_type),
	QV7042_SAME_NAME(gpio_sleep_en),
	QV7042_SAME_NAME(gpio_sleep_en_pmic_index),
	QV7042_SAME_NAME(gpio_sleep_en_vol_src_type),
	QV7042_SAME_NAME(gpio_pwr_good_type),
	QV7042_SAME_NAME(gpio_pwr_good),
	QV7042_SAME_NAME(gpio_pwr_good_pmic_index),
	QV7042_SAME_NAME(gpio_pwr_good_vol_src_type),
	QV7042_SAME_NAME(i2c_instance),
	QV7042_SAME_NAME(i2c_reg),
	QV7042_SAME_NAME(irq_type),
	QV7042_SAME_NAME(irq_pmic_index),
	QV7042_SAME_NAME(irq_slave_id),
	QV7042_SAME_NAME(irq_base_reg),
	QV7042_SAME_NAME(irq_pim_mask),
	QV7042_SAME_NAME(irq_gpio_num),
	QV7042_SAME_NAME(irq_power_source),
	QV7042_SAME_NAME(enhance_ping_irq_type),
	QV7042_SAME_NAME(enhance_ping_irq_pmic_index),
	QV7042_SAME_NAME(enhance_ping_irq_slave_id),
	QV7042_SAME_NAME(enhance_ping_irq_base_reg),
	QV7042_SAME_NAME(enhance_ping_irq_pim_mask),
	QV7042_SAME_NAME(enhance_ping_irq_gpio_num),
	QV7042_SAME_NAME(enhance_ping_irq_power_source),
};
static_assert(sizeof(qv7042_gpio_irq_props) / sizeof(qv7042_gpio_irq_props[0]) == 29,
	      "29 wiring words");

const qv7042_u8_prop qv7042_dummy_prop = QV7042_U8("dummy_config", dummy_config);

const qv7042_u8_prop qv7042_epp_ploss_props[] = {
	QV7042_U8("rx_epp_cail_ploss", rx_epp_cail_ploss),
	QV7042_U8("rx_epp_pt_ploss", rx_epp_pt_ploss),
};

// "tx_fod_fop_th" fills tx_fod_fop: the one field not named after its property.
const qv7042_u32_prop qv7042_tx_fod_props[] = {
	QV7042_U32("tx_q_limit", tx_q_limit, 0),
	QV7042_U32("tx_fod_en", tx_fod_en, 0),
	QV7042_U32("tx_fod_fop_th", tx_fod_fop, 1300),
	QV7042_U32("tx_fod_lv_cur", tx_fod_lv_cur, 1050),
	QV7042_U32("tx_fod_hv_cur", tx_fod_hv_cur, 800),
	QV7042_U32("tx_fod_voltage", tx_fod_voltage, 7000),
	QV7042_U32("tx_fod_trig_cnt", tx_fod_trig_cnt, 5),
	QV7042_U32("tx_fod_pre_trig_cnt", tx_fod_pre_trig_cnt, 3),
};

const qv7042_u8_prop qv7042_tx_fod_th_prop = QV7042_U8("tx_fod_th", tx_fod_th);

u8 *qv7042_field(struct qv7042_adsp_config *cfg, unsigned short offset)
{
	return (u8 *)cfg + offset;
}

template <size_t N>
void qv7042_read_u32_props(const struct device_node *np, struct qv7042_adsp_config *cfg,
			   const qv7042_u32_prop (&props)[N])
{
	for (const qv7042_u32_prop &p : props)
		tarvel_read_u32(QV7042_LOG_TAG_TEXT, np, p.name,
				(u32 *)qv7042_field(cfg, p.offset), p.def);
}

int qv7042_read_u8_prop(const struct device_node *np, struct qv7042_adsp_config *cfg,
			const qv7042_u8_prop &p)
{
	return tarvel_read_u8_array(QV7042_LOG_TAG_TEXT, np, p.name, qv7042_field(cfg, p.offset),
				    p.len);
}

void qv7042_parse_basic_para(const struct device_node *np, struct qv7042_dev_info *di)
{
	qv7042_read_u32_props(np, di->config, qv7042_basic_props);
}

void qv7042_parse_ldo_cfg(const struct device_node *np, struct qv7042_dev_info *di)
{
	for (const qv7042_u8_prop &p : qv7042_ldo_props) {
		if (qv7042_read_u8_prop(np, di->config, p))
			return;
	}
}

void qv7042_parse_gpio_irq_para(const struct device_node *np, struct qv7042_dev_info *di)
{
	qv7042_read_u32_props(np, di->config, qv7042_gpio_irq_props);
}

void qv7042_parse_dummy_config(const struct device_node *np, struct qv7042_dev_info *di)
{
	qv7042_read_u8_prop(np, di->config, qv7042_dummy_prop);
}

void qv7042_parse_epp_ploss(const struct device_node *np, struct qv7042_dev_info *di)
{
	for (const qv7042_u8_prop &p : qv7042_epp_ploss_props)
		qv7042_read_u8_prop(np, di->config, p);
}

void qv7042_parse_tx_fod_para(const struct device_node *np, struct qv7042_dev_info *di)
{
	struct qv7042_adsp_config *cfg = di->config;

	qv7042_read_u32_props(np, cfg, qv7042_tx_fod_props);
	qv7042_read_u8_prop(np, cfg, qv7042_tx_fod_th_prop);
	// Logged whatever the read found: the lines show what the ADSP will get.
	for (int k = 0; k < QV7042_TX_FOD_TH_LEN; k++)
		brelvo_log_info("%s: %d = 0x%x", __func__, k, (unsigned int)cfg->tx_fod_th[k]);
}
} // namespace

extern "C" int qv7042_adsp_parse_dts(struct device_node *np, struct qv7042_adsp_config **para,
				     u32 *size)
{
	struct qv7042_dev_info *di;
	struct qv7042_adsp_config *cfg;

	brelvo_log_err("%s in\n", __func__);
	// size is checked too: a null size would otherwise be written on success.
	if (!np || !para || !size) {
		brelvo_log_err("np or para is null\n");
		return -EINVAL;
	}

	di = (struct qv7042_dev_info *)qv7042_kzalloc(sizeof(*di));
	if (!di)
		return -ENOMEM;
	cfg = (struct qv7042_adsp_config *)qv7042_kzalloc(sizeof(*cfg));
	if (!cfg) {
		kfree(di);
		return -ENOMEM;
	}
	di->config = cfg;

	qv7042_parse_basic_para(np, di);
	qv7042_parse_rx_fod_para(np, di);
	qv7042_parse_rx_fod_para_group(np, di);
	qv7042_parse_ldo_cfg(np, di);
	qv7042_parse_gpio_irq_para(np, di);
	qv7042_parse_dummy_config(np, di);
	adsp_wlc_parse_rx_temp_para(np, cfg->temp_para);
	adsp_wlc_parse_rx_time_para(np, cfg->time_para);
	qv7042_parse_epp_ploss(np, di);
	qv7042_parse_tx_fod_para(np, di);
	adsp_wlc_parse_rx_mode_cfg_para(np, cfg->mode_cfg_para);

	*para = cfg;
	*size = sizeof(*cfg);
	brelvo_log_info("%s size %d\n", __func__, (int)sizeof(*cfg));
	kfree(di);
	return 0;
}
