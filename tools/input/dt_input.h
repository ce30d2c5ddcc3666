// Reading a device tree for the tool: a .dtb checked whole with libfdt, a
// .dts compiled the way the kernel compiles it (cpp, then dtc), a live-tree
// directory, or any of them on standard input ("-", told apart by the magic).
#ifndef DT_INPUT_H
#define DT_INPUT_H

#include <string>
#include <vector>

struct dt_blob {
	std::string path;       // where it came from, for messages
	// A DTB: one loaded from input passed fdt_check_full(), one with
	// overlays applied was written by libfdt from such; check's probe trees
	// (observe.h) are built in memory and may not.
	std::vector<char> data;
	bool from_source = false; // compiled here, with -@: a label it lacks was never written
};

// An input as first read: a file's or standard input's bytes, or a directory
// (a live tree), which is read only once it is known what of it is needed.
struct dt_input {
	std::string path; // as given ("-": standard input)
	bool directory = false;
	std::vector<char> bytes;
};

// Throws tool_error (a file that cannot be read, with the system's reason).
dt_input dt_read(const std::string &path);

// The tree of an input read. Include directories go to cpp (-I) and to dtc
// (-i), after the file's own. node_path, when the node will be chosen by a
// path from the root, lets a live-tree directory be read along that path
// only (live_tree.h).
dt_blob dt_load(dt_input in, const std::vector<std::string> &include_dirs = {},
		const std::string &node_path = "");
// dt_load(dt_read(path), ...).
dt_blob dt_load(const std::string &path, const std::vector<std::string> &include_dirs = {},
		const std::string &node_path = "");

// A DTB already in memory (the bytes of a file), checked like a loaded one.
dt_blob dt_from_bytes(const std::string &where, std::vector<char> bytes);

// True when the bytes start with the flattened-tree magic.
bool is_dtb(const std::vector<char> &bytes);

// The name standard input goes by in messages.
extern const char stdin_name[];

#endif
