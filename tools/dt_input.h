// Reading a device tree for the tool: a .dtb checked whole with libfdt, a
// .dts compiled the way the kernel compiles it (cpp, then dtc), a live-tree
// directory, or any of them on standard input ("-", told apart by the magic).
#ifndef DT_INPUT_H
#define DT_INPUT_H

#include <string>
#include <vector>

struct dt_blob {
	std::string path;       // where it came from, for messages
	std::vector<char> data; // a DTB that passed fdt_check_full()
	bool from_source = false; // compiled here, with -@: a label it lacks was never written
};

// Include directories go to cpp (-I) and to dtc (-i), after the file's own.
// node_path, when the node will be chosen by a path from the root, lets a
// live-tree directory be read along that path only (live_tree.h).
dt_blob dt_load(const std::string &path, const std::vector<std::string> &include_dirs = {},
		const std::string &node_path = "");

// Device-tree source text (no cpp), compiled by dtc and checked.
dt_blob dt_compile_text(const std::string &where, const std::string &source);

// A DTB already in memory (the bytes of a file), checked like a loaded one.
dt_blob dt_from_bytes(const std::string &where, std::vector<char> bytes);

// The node to parse, chosen as node_choice.h says (warnings dropped).
// Returns its offset; throws tool_error when there is none.
int dt_select_node(const dt_blob &blob, const std::string &node_spec);

// Reads a whole file; throws tool_error with the system's reason.
std::vector<char> read_file(const std::string &path);

// True when the bytes start with the flattened-tree magic.
bool is_dtb(const std::vector<char> &bytes);

// The name standard input goes by in messages.
extern const char stdin_name[];

extern const char qv7042_compatible[];

#endif
