/* The shared wireless-charging parsers and the records they fill. Each parser
 * writes at most its fixed number of records, starting at the address given. */
#ifndef DTS_ADSP_WLC_H
#define DTS_ADSP_WLC_H

#include "../kernel/kernel_types.h"

#ifdef __cplusplus
extern "C" {
#endif

struct device_node;

#define WLC_TEMP_PARA_MAX 3
#define WLC_TIME_PARA_MAX 7
#define WLC_MODE_CFG_PARA_MAX 10

struct wlc_temp_para {
	int temp_lth;  /* step entered at or above this temperature */
	int temp_hth;  /* ... and below this one */
	int iout_max;  /* output current limit in the step */
	int temp_back; /* hysteresis: leave the step below this */
};

struct wlc_time_para {
	int time_th;  /* seconds since charging started */
	int iout_max; /* output current limit from then on */
};

struct wlc_mode_cfg_para {
	int vout;        /* output voltage of the mode */
	u8 ask_mode_cfg; /* ASK modulation setting of the mode */
};

ASSERT_STRUCT_SIZE(struct wlc_temp_para, 16);
ASSERT_STRUCT_OFFSET(struct wlc_temp_para, temp_back, 12);
ASSERT_STRUCT_SIZE(struct wlc_time_para, 8);
ASSERT_STRUCT_OFFSET(struct wlc_time_para, iout_max, 4);
ASSERT_STRUCT_SIZE(struct wlc_mode_cfg_para, 8);
ASSERT_STRUCT_OFFSET(struct wlc_mode_cfg_para, ask_mode_cfg, 4);

/* Each returns the number of records written (0 when the node has no table)
 * or a negative errno when the table could not be read. */
int adsp_wlc_parse_rx_temp_para(const struct device_node *np, struct wlc_temp_para *para);
int adsp_wlc_parse_rx_time_para(const struct device_node *np, struct wlc_time_para *para);
int adsp_wlc_parse_rx_mode_cfg_para(const struct device_node *np, struct wlc_mode_cfg_para *para);

#ifdef __cplusplus
}
#endif

#endif
