// The block's layout as the tests know it: every field and gap with its offset,
// size, property, default and place in the read order, written out by hand and
// kept apart from the module's catalogue on purpose, so a test compares the
// module with an independent copy.
#ifndef TESTS_COMMON_LAYOUT_TABLE_H
#define TESTS_COMMON_LAYOUT_TABLE_H

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

enum class layout_kind {
	word,    // one 32-bit word filled by a u32 read
	bytes,   // a byte array filled by one byte-array read, or by nothing
	set,     // one RX FOD entry: an index byte and the set's 30 bytes
	records, // an array of records filled by a string list
	gap,     // bytes nothing writes
};

struct layout_row {
	const char *field;    // block field, e.g. "gpio_en" or "rx_fod_data_config[3]"
	size_t offset, size;  // in the block
	layout_kind kind;
	const char *property; // the property that fills it, or null
	uint32_t def;         // what a missing word property leaves there
	// Where the property comes among the parse's reads when every property is
	// present: the step's number times 1000 (basic thresholds 1, RX FOD sets 2,
	// groups 3, LDO 4, wiring 5, dummy load 6, temperature 7, time 8, EPP 9,
	// TX FOD 10, modes 11) plus 10 per read before it in the step, so a new
	// property slots in without renumbering; 0 for a field no property fills.
	int read;
	// The property this one is read only after, when that one was read (the
	// RX FOD sets and the LDO chain), or null.
	const char *after;
	size_t record;               // record size for records, else 0
	const char *const *members;  // 4-byte members of such a record, or null
};

// Every field and gap in block order; the rows tile the block.
const std::vector<layout_row> &layout_rows();

// "gpio_en@100", for test names and failure messages.
void PrintTo(const layout_row &r, std::ostream *os);

// The block's size: where the last row ends.
size_t layout_block_size();

// The rows a property fills, in block order (word rows among them have kind word).
std::vector<layout_row> word_layout_rows();
std::vector<layout_row> set_layout_rows();

// The row that holds byte off, or null past the end.
const layout_row *layout_row_at(size_t off);

// Every property of the table in the order the parse reads them when all are
// present, or, with only_unchained, those read even when no property is present.
std::vector<std::string> properties_in_read_order(bool only_unchained);

#endif
