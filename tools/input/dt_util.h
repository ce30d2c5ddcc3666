// Small helpers over a flattened tree and the file system that every layer of
// the tool uses: reading a file whole, a node's path, and a node's properties.
#ifndef DT_UTIL_H
#define DT_UTIL_H

#include <cstddef>
#include <string>
#include <vector>

// arm64 Linux maps at most this much of the flattened tree it boots from
// (MAX_FDT_SIZE in arch/arm64/include/asm/boot.h): no input tree is larger.
inline constexpr size_t dt_max_blob = 2u << 20;
// Linux unflattens no node deeper than this (FDT_MAX_DEPTH in
// drivers/of/fdt.c), an overlay's included; real trees stay near ten.
inline constexpr int dt_max_depth = 64;

// Reads a whole file; throws tool_error with the system's reason (or "is a
// directory").
std::vector<char> read_file(const std::string &path);

// The node's full path; "?" when libfdt cannot give one (a bad offset).
std::string dt_node_path(const void *fdt, int node);
// The same with libfdt's result: 0 and the path, or a negative error and "".
int dt_node_path(const void *fdt, int node, std::string &path);

// One property as it stands in the blob (pointers into it).
struct dt_property {
	const char *name;
	const unsigned char *value;
	int len;
};

// The node's properties in the node's order; those libfdt cannot read are
// left out.
std::vector<dt_property> dt_properties(const void *fdt, int node);

#endif
