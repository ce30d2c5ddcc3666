// The page's charts, each a <section> with an inline SVG, its title and
// description, and the table of the values it draws; with no rows, a
// sentence instead. With two sides B's marks lie over A's.
#ifndef REPORT_CHARTS_H
#define REPORT_CHARTS_H

#include "report_values.h"

#include <string>

// temp_para: a step curve of iout_max against temperature, each band from
// temp_lth to temp_hth, and where it returns (temp_back).
std::string temperature_chart(const report_view &v);
// time_para: iout_max against time, from each time_th on.
std::string time_chart(const report_view &v);
// mode_cfg_para: vout against ask_mode_cfg.
std::string mode_chart(const report_view &v);
// tx_fod_th: a bar by index.
std::string tx_fod_chart(const report_view &v);
// rx_fod_data_config: sets by the 30 columns, each cell shaded by its byte.
std::string rx_fod_heat_map(const report_view &v);
// multi_tx_config: one row per group, its version and its set per column.
std::string fod_groups_table(const report_view &v);

#endif
