// Reading a device tree for the tool: a .dtb checked whole with libfdt, a
// .dts compiled the way the kernel compiles it (cpp, then dtc), a live-tree
// directory, or any of them on standard input ("-", told apart by the magic).
#ifndef DT_INPUT_H
#define DT_INPUT_H

#include <string>
#include <vector>

struct dt_blob {
	std::string path;       // where it came from, for messages
	// A DTB: one loaded from input passed fdt_check_full(); check's probe
	// trees (observe.h) are built in memory and may not.
	std::vector<char> data;
	bool from_source = false; // compiled here, with -@: a label it lacks was never written
};

// Include directories go to cpp (-I) and to dtc (-i), after the file's own.
// node_path, when the node will be chosen by a path from the root, lets a
// live-tree directory be read along that path only (live_tree.h).
dt_blob dt_load(const std::string &path, const std::vector<std::string> &include_dirs = {},
		const std::string &node_path = "");

// The same for the bytes already read from path (a file, or "-" for standard
// input), so a caller that looked at them first need not read them again.
dt_blob dt_load_bytes(const std::string &path, std::vector<char> bytes,
		      const std::vector<std::string> &include_dirs = {});

// Standard input, read whole.
std::vector<char> dt_read_stdin();

// A live-tree directory (/proc/device-tree) as a checked blob.
dt_blob dt_load_live_tree(const std::string &dir);

// True when path names a directory (a live tree, for the tool).
bool is_directory(const std::string &path);

// Device-tree source text (no cpp), compiled by dtc and checked.
dt_blob dt_compile_text(const std::string &where, const std::string &source);

// A DTB already in memory (the bytes of a file), checked like a loaded one.
dt_blob dt_from_bytes(const std::string &where, std::vector<char> bytes);

// True when the bytes start with the flattened-tree magic.
bool is_dtb(const std::vector<char> &bytes);

// The name standard input goes by in messages.
extern const char stdin_name[];

extern const char qv7042_compatible[];

#endif
