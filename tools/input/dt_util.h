// Small helpers over a flattened tree and the file system that every layer of
// the tool uses: reading a file whole, paths and the strings of a string-list
// value. A node's properties are host_fdt_list_properties (host_env.h).
#ifndef DT_UTIL_H
#define DT_UTIL_H

#include "host/host_env.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// arm64 Linux maps at most this much of the flattened tree it boots from
// (MAX_FDT_SIZE in arch/arm64/include/asm/boot.h): no input tree is larger.
inline constexpr size_t dt_max_blob = 2u << 20;
// Linux unflattens no node deeper than this (FDT_MAX_DEPTH in
// drivers/of/fdt.c), an overlay's included; real trees stay near ten.
inline constexpr int dt_max_depth = 64;

// Reads a whole file of at most dt_max_blob bytes; throws tool_error with
// the system's reason (or "is a directory"), or, before reading it whole,
// that it is larger than a flattened tree.
std::vector<char> read_file(const std::string &path);

// The same from an open descriptor (standard input: a file or a pipe), with
// where for messages: a file larger than limit is refused by its size, a
// stream once it has given one byte more.
std::vector<char> read_bounded(int fd, const std::string &where, size_t limit);

// "<bytes> bytes, larger than a flattened tree can hold (arm64 Linux boots
// from 2097152 at most)".
std::string too_large_for_a_tree(const std::string &bytes);

// True when path names a directory (following links).
bool is_directory(const std::string &path);

// The directory part of a path: "." for a bare name, "/" for one at the root.
std::string dir_of(const std::string &path);

// The node's full path; "?" when libfdt cannot give one (a bad offset).
std::string dt_node_path(const void *fdt, int node);
// The same with libfdt's result: 0 and the path, or a negative error and "".
int dt_node_path(const void *fdt, int node, std::string &path);

// Calls each(std::string_view) for every string of a string-list value, split
// at each NUL as the kernel's readers split it: "a\0\0" holds "a" and "", and
// the last string may be unterminated. Nothing is copied.
template <typename Each>
void dt_each_string(const void *value, size_t len, Each each)
{
	const char *v = static_cast<const char *>(value);
	for (size_t at = 0; v && at < len;) {
		const char *end = static_cast<const char *>(memchr(v + at, '\0', len - at));
		size_t n = end ? (size_t)(end - (v + at)) : len - at;
		each(std::string_view(v + at, n));
		at += n + 1;
	}
}

// The same strings as copies.
std::vector<std::string> dt_strings(const void *value, size_t len);

#endif
