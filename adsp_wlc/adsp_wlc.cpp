// The shared wireless-charging parsers. Each table is a string list of decimal
// numbers, read row by row through tarvel; a row lands in its record only when
// every number of it is valid, and the first invalid row ends the table.
#include "../include/dts/adsp_wlc.h"
#include "../include/dts/tarvel.h"
#include "../include/kernel/kernel_env.h"

#define ADSP_WLC_TAG "wireless_adsp_wlc"
#define ADSP_WLC_MAX_COLS 4

namespace {
// Parses up to rows complete rows of cols numbers each; calls store(row, values)
// for each valid one. Returns the number of rows stored or a negative errno.
template <typename Store>
int adsp_wlc_parse_table(const struct device_node *np, const char *name, int rows, int cols,
			 Store store)
{
	int count = tarvel_read_count_strings(ADSP_WLC_TAG, np, name, (u32)rows, (u32)cols);

	if (count == -EINVAL || count == -ENODATA)
		return 0; // no table: the records keep their zeros
	if (count < 0)
		return count;

	int full_rows = count / cols;
	for (int r = 0; r < full_rows; r++) {
		int values[ADSP_WLC_MAX_COLS];

		for (int c = 0; c < cols; c++) {
			const char *text;
			int rc = tarvel_read_string_index(ADSP_WLC_TAG, np, name, (u32)(r * cols + c),
							  &text);

			if (rc)
				return rc;
			rc = kstrtoint(text, 10, &values[c]);
			if (rc)
				return r;
		}
		if (!store(r, values))
			return r;
	}
	return full_rows;
}
} // namespace

extern "C" int adsp_wlc_parse_rx_temp_para(const struct device_node *np, struct wlc_temp_para *para)
{
	return adsp_wlc_parse_table(np, "rx_temp_para", WLC_TEMP_PARA_MAX, 4,
				    [para](int r, const int *v) {
					    para[r].temp_lth = v[0];
					    para[r].temp_hth = v[1];
					    para[r].iout_max = v[2];
					    para[r].temp_back = v[3];
					    return true;
				    });
}

extern "C" int adsp_wlc_parse_rx_time_para(const struct device_node *np, struct wlc_time_para *para)
{
	return adsp_wlc_parse_table(np, "rx_time_para", WLC_TIME_PARA_MAX, 2,
				    [para](int r, const int *v) {
					    para[r].time_th = v[0];
					    para[r].iout_max = v[1];
					    return true;
				    });
}

extern "C" int adsp_wlc_parse_rx_mode_cfg_para(const struct device_node *np,
					       struct wlc_mode_cfg_para *para)
{
	return adsp_wlc_parse_table(np, "rx_mode_cfg_para", WLC_MODE_CFG_PARA_MAX, 2,
				    [para](int r, const int *v) {
					    if (v[1] < 0 || v[1] > 0xff)
						    return false; // ask_mode_cfg is one byte
					    para[r].vout = v[0];
					    para[r].ask_mode_cfg = (u8)v[1];
					    return true;
				    });
}
