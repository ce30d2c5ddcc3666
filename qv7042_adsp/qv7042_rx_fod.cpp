// The step that copies the RX FOD sets, in index order, into the block until
// the first one that cannot be read. The names are the catalogue's set rows.
#include "qv7042_dev_info.h"
#include "../include/dts/tarvel.h"

void qv7042_parse_rx_fod_para(const struct device_node *np, struct qv7042_dev_info *di)
{
	struct qv7042_adsp_config *cfg = di->config;
	unsigned int n;
	const struct qv7042_prop *rows = qv7042_props_of_step(QV7042_STEP_RX_FOD_PARA, &n);

	// The catalogue checks that row i is set i, named by g_qv7042_rx_fod_summary[i].
	for (unsigned int i = 0; i < n && i < RX_FOD_END; i++) {
		struct qv7042_rx_fod_data *set = &di->rx_fod_para_info[i];

		// The ADSP expects the sets as a prefix: a gap ends the table.
		if (tarvel_read_u8_array(QV7042_LOG_TAG_TEXT, np, rows[i].name, set->rx_fod,
					 QV7042_RX_FOD_DATA_LEN))
			return;
		set->tx_fod_index = rows[i].name;
		cfg->rx_fod_data_config[i].index = (u8)i;
		__builtin_memcpy(cfg->rx_fod_data_config[i].rx_fod, set->rx_fod,
				 QV7042_RX_FOD_DATA_LEN);
	}
}
