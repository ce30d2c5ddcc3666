// A live-tree directory read into memory, then written out with libfdt's
// sequential-write calls.
#include "live_tree.h"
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
struct live_node {
	std::string name;
	std::vector<std::pair<std::string, std::string>> properties;
	std::vector<live_node> children;
};

std::string file_bytes(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	if (!in)
		throw tool_error(path, strerror(errno));
	std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	if (in.bad())
		throw tool_error(path, "read failed");
	return bytes;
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

// size counts what the blob will need, for the buffer. Without children, the
// node's own properties only: its child directories are not entered.
live_node read_node(const std::string &dir, const std::string &name, size_t &size, int depth,
		    bool children = true)
{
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
			if (children)
				n.children.push_back(read_node(path, entry, size, depth + 1));
		} else if (entry != "name") {
			n.properties.emplace_back(entry, file_bytes(path));
			size += entry.size() + n.properties.back().second.size() + 20;
		}
	}
	return n;
}

// The first child directory, in name order, that libfdt's path look-up takes
// for one component: the same name, or, for a component without a unit
// address, that name with one ("soc" for "soc@0"). Empty when there is none.
std::string child_for(const std::string &dir, const std::string &component)
{
	for (const std::string &entry : sorted_entries(dir)) {
		bool same = entry == component ||
			    (component.find('@') == std::string::npos &&
			     entry.compare(0, component.size() + 1, component + "@") == 0);
		struct stat st;
		if (same && stat((dir + "/" + entry).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
			return entry;
	}
	return "";
}

std::string own_name_of(const std::string &dir)
{
	std::string own_name;
	if (access((dir + "/name").c_str(), R_OK) == 0)
		own_name = file_bytes(dir + "/name");
	return own_name.substr(0, own_name.find('\0'));
}

int write_node(void *fdt, const live_node &n)
{
	int rc = fdt_begin_node(fdt, n.name.c_str());
	for (const auto &[name, value] : n.properties)
		rc = rc ? rc : fdt_property(fdt, name.c_str(), value.data(), (int)value.size());
	for (const live_node &c : n.children)
		rc = rc ? rc : write_node(fdt, c);
	return rc ? rc : fdt_end_node(fdt);
}

std::vector<char> blob_of(const std::string &dir, const live_node &root, size_t size)
{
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
	buf.resize(fdt_totalsize(fdt));
	return buf;
}
} // namespace

std::vector<char> live_tree_blob(const std::string &dir)
{
	size_t size = 256;
	live_node root = read_node(dir, "", size, 0);
	std::string own_name = own_name_of(dir);
	if (!own_name.empty()) {
		std::string base = dir.substr(0, dir.find_last_not_of('/') + 1);
		base = base.substr(base.rfind('/') == std::string::npos ? 0 : base.rfind('/') + 1);
		live_node node = std::move(root);
		node.name = base;
		root = live_node{ "", {}, { std::move(node) } };
		size += base.size() + 16;
	}
	return blob_of(dir, root, size);
}

std::vector<char> live_tree_blob_along(const std::string &dir, const std::string &node_path)
{
	std::vector<std::string> components;
	for (size_t at = 0; at < node_path.size();) {
		size_t end = std::min(node_path.find('/', at), node_path.size());
		if (end > at)
			components.push_back(node_path.substr(at, end - at));
		at = end + 1;
	}
	if (node_path.empty() || node_path[0] != '/' || components.empty() ||
	    components.size() > 64 || !own_name_of(dir).empty())
		return {};
	std::vector<std::string> dirs = { dir }, names = { "" };
	for (const std::string &c : components) {
		std::string child = child_for(dirs.back(), c);
		if (child.empty())
			return {};
		dirs.push_back(dirs.back() + "/" + child);
		names.push_back(child);
	}

	size_t size = 256;
	live_node node = read_node(dirs.back(), names.back(), size, (int)components.size());
	for (size_t i = dirs.size() - 1; i-- > 0;) {
		live_node parent = read_node(dirs[i], names[i], size, (int)i, false);
		parent.children.push_back(std::move(node));
		node = std::move(parent);
	}
	// An overlay's fragments name their targets in the root's __fixups__.
	struct stat st;
	if (names[1] != "__fixups__" && stat((dir + "/__fixups__").c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
		live_node fixups = read_node(dir + "/__fixups__", "__fixups__", size, 1);
		auto at = std::find_if(node.children.begin(), node.children.end(),
				       [&](const live_node &n) { return n.name > fixups.name; });
		node.children.insert(at, std::move(fixups));
	}
	return blob_of(dir, node, size);
}
