// The whole block on the page: every leaf by step, as decode groups it, with
// its offset, value in decimal and hex, the property that fills it and
// whether it holds what a missing property leaves.
#ifndef REPORT_BLOCK_TABLE_H
#define REPORT_BLOCK_TABLE_H

#include "report_values.h"

#include <string>

std::string block_table(const report_view &v);

// The id of the row that shows a field as check names it ("dummy_config",
// "rx_fod_data_config[4]", "multi_tx_config[1..]", "multi_tx_config[0].rx_fod[1]"):
// its first leaf's; empty when no leaf matches.
std::string field_anchor(const std::string &field);

// The id of a leaf's row.
std::string leaf_anchor(const block_leaf &l);

#endif
