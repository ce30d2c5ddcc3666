// The page's contract with the tests and scripts that read it: every value it
// shows names its place in decode's JSON (data-field, data-index) and gives
// the JSON value itself (data-value), and, with two inputs, its side.
#ifndef REPORT_VALUES_H
#define REPORT_VALUES_H

#include "report_side.h"
#include "tools/block/block_fields.h"

#include <string>
#include <vector>

// What the page draws: one side, or A and B of --against.
struct report_view {
	std::vector<const report_side *> sides;
	bool against() const { return sides.size() == 2; }
	// "a" or "b" with two sides, else null (no data-side).
	const char *side_name(size_t i) const { return against() ? (i ? "b" : "a") : nullptr; }
};

// A place in decode's JSON: the keys from the root joined by "." with the
// arrays left out ("temp_para.iout_max"), and the index into each array met
// on the way, in order ({0}). An array at the end with no index left for it
// is the value itself (a byte array as a whole: "tx_fod_th", {}).
struct value_ref {
	std::string field;
	std::vector<unsigned> index;
};

// The value at r (null when the JSON has no such place).
const ordered_json &json_at(const ordered_json &j, const value_ref &r);
// A number there, 0 when it is none.
double json_number(const ordered_json &j, const value_ref &r);

// ' data-field="…" data-index="…" data-value="…"', data-value being the
// value's compact JSON text; then ' data-side="a"' when side is given.
std::string data_attrs(const report_side &s, const value_ref &r, const char *side);

// The JSON place of a leaf: "multi_tx_config[2].rx_fod[1]" is
// ("multi_tx_config.rx_fod.index", {2, 1}). A gap has none (empty field).
value_ref leaf_ref(const block_leaf &l);

// Whether every value of record i of a record array (temp_para, ...) is 0:
// a row the table does not have.
bool record_empty(const ordered_json &j, const std::string &field, unsigned i);

#endif
