// A live-tree directory read into memory, then written out with libfdt's
// sequential-write calls.
#include "live_tree.h"
#include "dt_util.h"
#include "tool_error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libfdt.h>
}

namespace {
// Turns a directory into a flattened tree in two passes. read_node loads everything into live_node
// values while adding up a generous size, then write_node emits them into one buffer of that size.
// Properties and children are kept apart because a node's properties must be written before its
// subnodes, however the entries sort.
struct live_node {
	std::string name;
	std::vector<std::pair<std::string, std::string>> properties;
	std::vector<live_node> children;
};

std::string file_bytes(const std::string &path)
{
	std::vector<char> bytes = read_file(path);
	return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> sorted_entries(const std::string &dir)
{
	DIR *d = opendir(dir.c_str());
	if (!d)
		throw tool_error(dir, strerror(errno));
	std::vector<std::string> names;
	while (dirent *e = readdir(d)) {
		std::string n = e->d_name;
		if (n != "." && n != "..")
			names.push_back(n);
	}
	closedir(d);
	std::sort(names.begin(), names.end());
	return names;
}

// size counts what the blob will need, for the buffer.
live_node read_node(const std::string &dir, const std::string &name, size_t &size, int depth)
{
	// The top directory is depth 0, so depth 64 is still read and 65 throws. stat follows symbolic
	// links, so this also ends a loop of links.
	if (depth > 64)
		throw tool_error(dir, "nodes nested more than 64 deep");
	live_node n{ name, {}, {} };
	size += name.size() + 16;
	for (const std::string &entry : sorted_entries(dir)) {
		std::string path = dir + "/" + entry;
		struct stat st;
		if (stat(path.c_str(), &st) != 0)
			throw tool_error(path, strerror(errno));
		if (S_ISDIR(st.st_mode)) {
			n.children.push_back(read_node(path, entry, size, depth + 1));
		} else if (entry != "name") {
			n.properties.emplace_back(entry, file_bytes(path));
			// Beyond name and value, a flattened property takes 12 bytes of header, up to 3 of
			// padding and the name's NUL, so 20 is enough: "reg" with 4 bytes adds 27 and needs
			// 20.
			size += entry.size() + n.properties.back().second.size() + 20;
		}
	}
	return n;
}

int write_node(void *fdt, const live_node &n)
{
	int rc = fdt_begin_node(fdt, n.name.c_str());
	// rc keeps the first error: once it is set, no later libfdt call is made.
	for (const auto &[name, value] : n.properties)
		rc = rc ? rc : fdt_property(fdt, name.c_str(), value.data(), (int)value.size());
	for (const live_node &c : n.children)
		rc = rc ? rc : write_node(fdt, c);
	return rc ? rc : fdt_end_node(fdt);
}
} // namespace

std::vector<char> live_tree_blob(const std::string &dir)
{
	size_t size = 256;
	live_node root = read_node(dir, "", size, 0);
	std::string own_name;
	if (access((dir + "/name").c_str(), R_OK) == 0)
		own_name = file_bytes(dir + "/name");
	own_name = own_name.substr(0, own_name.find('\0'));
	if (!own_name.empty()) {
		// Trailing slashes go first, so "/x/soc/" gives "soc" and not an empty name.
		std::string base = dir.substr(0, dir.find_last_not_of('/') + 1);
		base = base.substr(base.rfind('/') == std::string::npos ? 0 : base.rfind('/') + 1);
		live_node node = std::move(root);
		node.name = base;
		root = live_node{ "", {}, { std::move(node) } };
		size += base.size() + 16;
	}
	// libfdt takes sizes as int. Each value's length is part of size, so this limit covers the
	// cast in write_node too.
	if (size > 0x7fffffff)
		throw tool_error(dir, "too large for a device tree blob");

	std::vector<char> buf(size);
	void *fdt = buf.data();
	int rc = fdt_create(fdt, (int)buf.size());
	rc = rc ? rc : fdt_finish_reservemap(fdt);
	rc = rc ? rc : write_node(fdt, root);
	rc = rc ? rc : fdt_finish(fdt);
	if (rc != 0)
		throw tool_error(dir, std::string("cannot build a device tree blob: ") + fdt_strerror(rc));
	// fdt_finish has set the header's total to the bytes used, so the spare tail is cut off.
	buf.resize(fdt_totalsize(fdt));
	return buf;
}
