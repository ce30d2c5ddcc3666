// The working record of one parse and the steps that fill the block from it.
// Internal to the module.
#ifndef QV7042_DEV_INFO_H
#define QV7042_DEV_INFO_H

#include "qv7042_adsp.h"
#include "qv7042_props.h"
#include "qv7042_log.h"

#define QV7042_FOD_NAME_SLOT_LEN 50
// A name slot takes at most this many characters, so its tail always stays zero.
#define QV7042_FOD_NAME_COPY_LEN 29

struct qv7042_rx_fod_data {
	const char *tx_fod_index;          // entry of g_qv7042_rx_fod_summary, once read
	u8 rx_fod[QV7042_RX_FOD_DATA_LEN]; // the set as read
};

struct qv7042_fod_para_group {
	int tx_version;
	char rx_fod_5v_5v[QV7042_FOD_NAME_SLOT_LEN];
	char rx_fod_9v_5v[QV7042_FOD_NAME_SLOT_LEN];
	char rx_fod_15v_9v[QV7042_FOD_NAME_SLOT_LEN];
	char rx_fod_20v_15v[QV7042_FOD_NAME_SLOT_LEN];
};

struct qv7042_dev_info {
	struct qv7042_rx_fod_data rx_fod_para_info[RX_FOD_END];
	struct qv7042_fod_para_group multi_tx[QV7042_FOD_PARA_GROUP_MAX];
	struct qv7042_adsp_config *config; // the block being filled
};

void qv7042_parse_rx_fod_para(const struct device_node *np, struct qv7042_dev_info *di);
void qv7042_parse_rx_fod_para_group(const struct device_node *np, struct qv7042_dev_info *di);

#endif
