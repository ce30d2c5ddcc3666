// Reading a device tree for the tool: a .dtb checked whole with libfdt, or a
// .dts compiled by dtc (preprocessed by cpp first when it uses #include).
#ifndef DT_INPUT_H
#define DT_INPUT_H

#include <string>
#include <vector>

struct dt_blob {
	std::string path;       // where it came from, for messages
	std::vector<char> data; // a DTB that passed fdt_check_full()
};

// Include directories go to cpp (-I) and to dtc (-i).
dt_blob dt_load(const std::string &path, const std::vector<std::string> &include_dirs = {});

// Device-tree source text (no #include), compiled by dtc and checked.
dt_blob dt_compile_text(const std::string &where, const std::string &source);

// A DTB already in memory (the bytes of a file), checked like a loaded one.
dt_blob dt_from_bytes(const std::string &where, std::vector<char> bytes);

// The node to parse: the path given, else the one node compatible with
// "qv7042,adsp". Returns its offset; throws tool_error otherwise.
int dt_select_node(const dt_blob &blob, const std::string &node_path);

// Reads a whole file; throws tool_error with the system's reason.
std::vector<char> read_file(const std::string &path);

// True when the bytes start with the flattened-tree magic.
bool is_dtb(const std::vector<char> &bytes);

extern const char qv7042_compatible[];

#endif
