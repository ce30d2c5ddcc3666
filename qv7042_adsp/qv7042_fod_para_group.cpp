// "fod_para_group": rows of a hexadecimal TX version and four RX FOD set names,
// one per voltage pair, turned into version and set indices in the block.
#include "qv7042_dev_info.h"
#include "../include/dts/tarvel.h"

namespace {
// The text slots of columns SC_RX_FOD_5V_5V to SC_RX_FOD_20V_15V, in column order.
constexpr unsigned short qv7042_group_slots[QV7042_FOD_COLUMN_COUNT] = {
	__builtin_offsetof(struct qv7042_fod_para_group, rx_fod_5v_5v),
	__builtin_offsetof(struct qv7042_fod_para_group, rx_fod_9v_5v),
	__builtin_offsetof(struct qv7042_fod_para_group, rx_fod_15v_9v),
	__builtin_offsetof(struct qv7042_fod_para_group, rx_fod_20v_15v),
};

// The text slot of column c (SC_RX_FOD_5V_5V to SC_RX_FOD_20V_15V) of a group.
char *qv7042_group_slot(struct qv7042_fod_para_group *g, int c)
{
	return (char *)g + qv7042_group_slots[c - 1];
}

// The lowest set whose name begins with the text (over the text's own length),
// or -1. So a prefix of a name, even the empty text, selects a set.
int qv7042_rx_fod_index_of(const char *text)
{
	size_t len = strlen(text);

	for (int i = RX_FOD_BEGIN; i < RX_FOD_END; i++) {
		if (strncmp(g_qv7042_rx_fod_summary[i], text, len) == 0)
			return i;
	}
	return -1;
}

// One string of the list; false ends the step (nothing after it is read,
// and no summary is written).
bool qv7042_parse_group_string(struct qv7042_dev_info *di, int k, const char *text)
{
	int a = k / SC_TX_INFO_TOTAL;
	int c = k % SC_TX_INFO_TOTAL;
	struct qv7042_fod_para_group *group = &di->multi_tx[a];
	struct qv7042_fod_para_group_config *out = &di->config->multi_tx_config[a];

	if (c == SC_TX_VERSION) {
		int version;

		if (kstrtoint(text, 16, &version))
			return false;
		if (version <= QV7042_TX_VERSION_REJECT_MAX) {
			brelvo_log_err("invalid tx version=%d\n", version);
			return false;
		}
		group->tx_version = version;
		out->tx_version = (u32)version;
		return true;
	}

	char *slot = qv7042_group_slot(group, c);
	strncpy(slot, text, QV7042_FOD_NAME_COPY_LEN);
	int index = qv7042_rx_fod_index_of(slot);
	if (index < 0)
		brelvo_log_err("invalid index of %s\n", qv7042_fod_columns[c - 1].log_name);
	else
		out->rx_fod[c - 1] = (u32)index;
	return true;
}
} // namespace

void qv7042_parse_rx_fod_para_group(const struct device_node *np, struct qv7042_dev_info *di)
{
	const int max_strings = QV7042_FOD_PARA_GROUP_MAX * SC_TX_INFO_TOTAL;
	const char *fod_para_group_prop =
		qv7042_props_of_step(QV7042_STEP_RX_FOD_PARA_GROUP, nullptr)->name;
	int count = tarvel_read_count_strings(QV7042_LOG_TAG_TEXT, np, fod_para_group_prop,
					      QV7042_FOD_PARA_GROUP_MAX, SC_TX_INFO_TOTAL);

	brelvo_log_info("%s: array_len=%d\n", __func__, count);
	if (count < 1)
		return;
	// The records hold fifteen groups; never trust a reader to have enforced it.
	if (count > max_strings)
		count = max_strings;

	for (int k = 0; k < count; k++) {
		const char *text;

		if (tarvel_read_string_index(QV7042_LOG_TAG_TEXT, np, fod_para_group_prop,
					     (u32)k, &text))
			return;
		if (!qv7042_parse_group_string(di, k, text))
			return;
	}

	for (int l = 0; l < count / SC_TX_INFO_TOTAL; l++) {
		const struct qv7042_fod_para_group *g = &di->multi_tx[l];

		brelvo_log_info("%s:0x%x, %s, %s, %s, %s\n", __func__, (unsigned int)g->tx_version,
				g->rx_fod_5v_5v, g->rx_fod_9v_5v, g->rx_fod_15v_9v,
				g->rx_fod_20v_15v);
	}
}
