// The tool's table of the block's layout: every field, record and gap of
// qv7042_adsp_config by name, offset, size and type, its property-filled fields
// taken from the module's property catalogue. Decode, diff and JSON all walk
// it, so a field is named the same way everywhere.
#ifndef BLOCK_FIELDS_H
#define BLOCK_FIELDS_H

#include <cstdint>
#include <string>
#include <vector>

enum class field_type {
	i32,      // int
	u32,      // u32
	u8,       // one byte
	version,  // u32 TX version, shown in hex
	set_word, // u32 index of an RX FOD set, shown with the set's name
	bytes,    // u8 x size, opaque, shown as one hex string
	gap,      // bytes no step writes
	records,  // count records of one layout
};

struct record_layout;

// A field of the block or a member of a record. A scalar with count > 1 is an
// array of count elements; labels, when given, name the elements.
struct field_desc {
	const char *name;
	unsigned offset; // from the start of the block, or of the record
	unsigned size;   // whole field in bytes
	field_type type;
	unsigned count;              // elements (scalars) or records
	const record_layout *record; // for records
	const char *const *labels;   // element or record names (count of them), or null
	const char *group;           // heading of the run of block fields it starts, or null
	const char *property;        // the property or parser that fills it, or null
};

struct record_layout {
	const char *name;
	unsigned size;
	std::vector<field_desc> members;
};

// Every block field in block order; together they cover the block's bytes once.
const std::vector<field_desc> &block_fields();

// One value a block holds, the unit diff compares: a scalar, a byte array
// or a gap, with its full name, e.g. "multi_tx_config[2].rx_fod[1]".
struct block_leaf {
	std::string path;
	unsigned offset;
	unsigned size;
	field_type type;
	std::string label; // the element's or record's name, when it has one
};

// The leaves in block order; they tile the block without overlap.
const std::vector<block_leaf> &block_leaves();

// Element size of a scalar type.
unsigned scalar_size(field_type t);

// A leaf's value as the tool shows it: numbers in decimal, versions in hex,
// set indices with the set's name, byte arrays as hex bytes.
std::string leaf_text(const block_leaf &leaf, const unsigned char *block);

// Little-endian reads from the block.
uint32_t block_u32(const unsigned char *block, unsigned offset);

// Name of RX FOD set i, or null outside 0..8.
const char *rx_fod_set_name(uint32_t i);

#endif
