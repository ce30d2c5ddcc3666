// Watching one real parse: every property reader call with what it asked for
// and what it found, every number conversion, every shared-parser call and
// every log line, in the order they happened, together with the block.
// The readers are reached through the linker's --wrap (the link options of
// qv7042_check in CMakeLists.txt): whatever links this file must link with them.
#ifndef OBSERVE_H
#define OBSERVE_H

#include "tools/input/dt_input.h"

#include <cstdint>
#include <string>
#include <vector>

enum class event_kind {
	read_u32,           // tarvel_read_u32
	read_u8_array,      // tarvel_read_u8_array
	read_count_strings, // tarvel_read_count_strings
	read_string_index,  // tarvel_read_string_index
	kstrtoint,
	shared_parser, // one adsp_wlc_parse_* call; its own events follow it
	log,
};

struct parse_event {
	event_kind kind;
	std::string tag;  // the reader's tag: whose read it is
	std::string name; // property name, or the shared parser's function name
	// What the call was given, by kind: read_u32 the default; read_u8_array
	// the bytes asked for; read_count_strings the rows; read_string_index the
	// index; kstrtoint the base.
	uint32_t asked = 0;
	uint32_t per_row = 0; // read_count_strings: strings per row
	int rc = 0;        // the call's result (shared_parser: rows stored)
	bool found = false;               // the property exists (reads only)
	std::vector<unsigned char> value; // its bytes as found
	int64_t out = 0;                  // read_u32: value stored; kstrtoint: value parsed
	std::string text; // read_string_index: the string; kstrtoint: its input; log: "<L>line"
	size_t end = 0;   // shared_parser: index one past its last own event
};

struct observed_parse {
	int rc = 0;
	std::vector<unsigned char> block;
	std::vector<parse_event> events;
};

// Runs qv7042_adsp_parse_dts on the node with every log line enabled.
observed_parse observe_parse(const dt_blob &blob, int node_offset);

// A copy of the tree with one property of the node set to the given bytes.
dt_blob with_property(const dt_blob &blob, int node_offset, const std::string &name,
		      const std::vector<unsigned char> &value);

// A tree whose root has a single node and that node has no properties;
// returns it and sets *node_offset.
dt_blob empty_node_tree(int *node_offset);

#endif
