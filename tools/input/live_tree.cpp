// A live-tree directory read into memory, then written out with libfdt's
// sequential-write calls. Only what the kernel writes there is read:
// directories and regular files. Nothing is opened that could block or act
// on being opened, and no file is read that would take the tree past what a
// flattened tree can hold.
#include "live_tree.h"
#include "dt_util.h"
#include "tools/tool_error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <unordered_map>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libfdt.h>
}

namespace {
// A live tree is the booted tree unflattened: a directory whose blob would be
// larger than any flattened tree, or deeper, is not one.
const size_t max_blob = dt_max_blob;
const int max_depth = dt_max_depth;

struct live_node {
	std::string name;
	std::vector<std::pair<std::string, std::string>> properties;
	std::vector<live_node> children;
	std::string own_name; // the kernel's "name" file, not a property of the blob
};

size_t aligned(size_t n)
{
	return (n + 3) & ~(size_t)3;
}

// The walk's state: the blob's exact size so far (names stored once, as
// libfdt stores them), and the directories from the root to here.
struct walk {
	std::string root;
	size_t size = 40 + 16 + 4; // header, the empty reserve map, FDT_END
	std::set<std::string> names;
	std::vector<std::pair<dev_t, ino_t>> above;
	std::vector<std::string> above_paths;
};

std::string too_large(size_t bytes)
{
	return too_large_for_a_tree(std::to_string(bytes));
}

void grow(walk &w, size_t bytes, const std::string &at)
{
	if (bytes > max_blob - w.size)
		throw tool_error(w.root, "the tree passes " + std::to_string(max_blob) +
						 " bytes, more than a flattened tree can hold (arm64 Linux "
						 "boots from that at most), at " + at);
	w.size += bytes;
}

void add_name(walk &w, const std::string &name, const std::string &at)
{
	if (w.names.insert(name).second)
		grow(w, name.size() + 1, at);
}

std::string kind_of(mode_t m)
{
	if (S_ISFIFO(m))
		return "a FIFO";
	if (S_ISSOCK(m))
		return "a socket";
	if (S_ISCHR(m))
		return "a character device";
	if (S_ISBLK(m))
		return "a block device";
	return "not a regular file";
}

[[noreturn]] void not_kernel_written(const std::string &path, mode_t m)
{
	throw tool_error(path, kind_of(m) + ": a live tree holds only directories (nodes) and regular "
					   "files (properties)");
}

// A property file, whose size stat gave: refused before it is opened when
// it is too large; opened so that nothing blocks, and checked again once open.
std::string read_property(const std::string &path, const struct stat &st)
{
	if ((size_t)st.st_size > max_blob)
		throw tool_error(path, too_large((size_t)st.st_size));
	int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	if (fd < 0)
		throw tool_error(path, strerror(errno));
	struct stat now;
	if (fstat(fd, &now) != 0) {
		int err = errno;
		close(fd);
		throw tool_error(path, strerror(err));
	}
	if (!S_ISREG(now.st_mode)) {
		close(fd);
		not_kernel_written(path, now.st_mode);
	}
	std::string bytes;
	char buf[65536];
	for (;;) {
		ssize_t n = read(fd, buf, sizeof(buf));
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0) {
			int err = errno;
			close(fd);
			throw tool_error(path, strerror(err));
		}
		if (n == 0)
			break;
		bytes.append(buf, (size_t)n);
		if (bytes.size() > max_blob) {
			close(fd);
			throw tool_error(path, "grew past " + too_large(bytes.size()));
		}
	}
	close(fd);
	return bytes;
}

std::vector<std::string> sorted_entries(const std::string &dir, int fd)
{
	DIR *d = fdopendir(fd);
	if (!d) {
		int err = errno;
		close(fd);
		throw tool_error(dir, strerror(err));
	}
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

// A symbolic link (or a bind mount) to a directory above it would make the
// walk endless; it is named, once, by the entry that closes the loop.
void refuse_loop(const walk &w, const std::string &path, const struct stat &st)
{
	for (size_t i = 0; i < w.above.size(); i++) {
		if (w.above[i] != std::make_pair(st.st_dev, st.st_ino))
			continue;
		struct stat l;
		bool link = lstat(path.c_str(), &l) == 0 && S_ISLNK(l.st_mode);
		throw tool_error(path, std::string(link ? "a symbolic link" : "a directory") +
					       " that leads back to " + w.above_paths[i] +
					       ", which holds it: a loop");
	}
}

// Without children, the node's own properties only: its child directories
// are not entered.
live_node read_node(walk &w, const std::string &dir, const std::string &name, int depth,
		    bool children = true)
{
	if (depth > max_depth)
		throw tool_error(dir, "nodes nested more than " + std::to_string(max_depth) + " deep");
	int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
	struct stat st;
	if (fd < 0 || fstat(fd, &st) != 0) {
		int err = errno;
		if (fd >= 0)
			close(fd);
		throw tool_error(dir, strerror(err));
	}
	live_node n{ name, {}, {}, {} };
	grow(w, 8 + aligned(name.size() + 1), dir);
	w.above.emplace_back(st.st_dev, st.st_ino);
	w.above_paths.push_back(dir);
	for (const std::string &entry : sorted_entries(dir, fd)) {
		std::string path = dir == "/" ? "/" + entry : dir + "/" + entry;
		struct stat est;
		if (stat(path.c_str(), &est) != 0)
			throw tool_error(path, strerror(errno));
		if (S_ISDIR(est.st_mode)) {
			if (children) {
				refuse_loop(w, path, est);
				n.children.push_back(read_node(w, path, entry, depth + 1));
			}
			continue;
		}
		if (!S_ISREG(est.st_mode))
			not_kernel_written(path, est.st_mode);
		if (entry == "name") {
			n.own_name = read_property(path, est);
			continue;
		}
		if ((size_t)est.st_size > max_blob)
			throw tool_error(path, too_large((size_t)est.st_size));
		grow(w, 12 + aligned((size_t)est.st_size), path);
		std::string value = read_property(path, est);
		// A file whose size changed since stat is counted as read.
		w.size -= aligned((size_t)est.st_size);
		grow(w, aligned(value.size()), path);
		add_name(w, entry, path);
		n.properties.emplace_back(entry, std::move(value));
	}
	w.above.pop_back();
	w.above_paths.pop_back();
	return n;
}

// The blob written by hand, in libfdt's layout (header, an empty reserve map,
// the structure, the names), with each name stored once and found in a hash
// table: libfdt's sequential writer looks each new name up by a scan of all
// the names so far, which for a node of many properties is the square of
// the tree's size. The walk above counted these very bytes.
struct blob_writer {
	std::vector<char> out;
	std::string names;
	std::unordered_map<std::string, uint32_t> offsets;

	void word(uint32_t v)
	{
		char b[4] = { (char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v };
		out.insert(out.end(), b, b + 4);
	}
	void padded(const char *data, size_t n)
	{
		out.insert(out.end(), data, data + n);
		out.resize(out.size() + (aligned(n) - n), '\0');
	}
	uint32_t name_offset(const std::string &name)
	{
		auto [it, added] = offsets.emplace(name, (uint32_t)names.size());
		if (added)
			names.append(name.c_str(), name.size() + 1);
		return it->second;
	}
	// Iterative, so no depth of nodes is a depth of calls.
	void tree(const live_node &root)
	{
		std::vector<std::pair<const live_node *, size_t>> open = { { &root, 0 } };
		word(FDT_BEGIN_NODE);
		padded(root.name.c_str(), root.name.size() + 1);
		while (!open.empty()) {
			auto &[n, next] = open.back();
			if (next == 0)
				for (const auto &[name, value] : n->properties) {
					word(FDT_PROP);
					word((uint32_t)value.size());
					word(name_offset(name));
					padded(value.data(), value.size());
				}
			if (next == n->children.size()) {
				word(FDT_END_NODE);
				open.pop_back();
				continue;
			}
			const live_node *c = &n->children[next++];
			word(FDT_BEGIN_NODE);
			padded(c->name.c_str(), c->name.size() + 1);
			open.push_back({ c, 0 });
		}
		word(FDT_END);
	}
};

std::vector<char> blob_of(const walk &w, const live_node &root)
{
	const uint32_t header = sizeof(struct fdt_header), rsvmap = 16;
	blob_writer b;
	b.out.reserve(w.size);
	b.out.resize(header + rsvmap, '\0');
	b.tree(root);
	uint32_t structure = (uint32_t)b.out.size() - header - rsvmap;
	b.out.insert(b.out.end(), b.names.begin(), b.names.end());
	void *fdt = b.out.data();
	fdt_set_magic(fdt, FDT_MAGIC);
	fdt_set_totalsize(fdt, (uint32_t)b.out.size());
	fdt_set_off_mem_rsvmap(fdt, header);
	fdt_set_off_dt_struct(fdt, header + rsvmap);
	fdt_set_off_dt_strings(fdt, header + rsvmap + structure);
	fdt_set_version(fdt, 17);
	fdt_set_last_comp_version(fdt, 16);
	fdt_set_size_dt_strings(fdt, (uint32_t)b.names.size());
	fdt_set_size_dt_struct(fdt, structure);
	if (b.out.size() > w.size)
		throw tool_error(w.root, "cannot build a device tree blob: " + std::to_string(b.out.size()) +
						 " bytes, more than the " + std::to_string(w.size) + " counted");
	return b.out;
}

// "tree/" and "tree" are the same directory, and name the same node.
std::string without_trailing_slash(const std::string &given)
{
	return given.substr(0, std::max<size_t>(1, given.find_last_not_of('/') + 1));
}

std::string join(const std::string &dir, const std::string &entry)
{
	return dir == "/" ? "/" + entry : dir + "/" + entry;
}

// The first child directory, in name order, that libfdt's path look-up takes
// for one component: the same name, or, for a component without a unit
// address, that name with one ("soc" for "soc@0"). Empty when there is none.
std::string child_for(const std::string &dir, const std::string &component)
{
	int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0)
		return "";
	for (const std::string &entry : sorted_entries(dir, fd)) {
		bool same = entry == component ||
			    (component.find('@') == std::string::npos &&
			     entry.compare(0, component.size() + 1, component + "@") == 0);
		struct stat st;
		if (same && stat(join(dir, entry).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
			return entry;
	}
	return "";
}

// A directory with a "name" file is a node's own directory, not a tree's root.
bool has_own_name(const std::string &dir)
{
	struct stat st;
	std::string path = join(dir, "name");
	if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
		return false;
	std::string own = read_property(path, st);
	return !own.substr(0, own.find('\0')).empty();
}
} // namespace

std::vector<char> live_tree_blob(const std::string &given)
{
	std::string dir = without_trailing_slash(given);
	walk w;
	w.root = dir;
	live_node root = read_node(w, dir, "", 0);
	std::string own_name = root.own_name.substr(0, root.own_name.find('\0'));
	if (!own_name.empty()) {
		size_t slash = dir.rfind('/');
		std::string base = slash == std::string::npos ? dir : dir.substr(slash + 1);
		live_node node = std::move(root);
		node.name = base;
		root = live_node{ "", {}, { std::move(node) }, {} };
		grow(w, 8 + aligned(base.size() + 1), dir);
	}
	return blob_of(w, root);
}

std::vector<char> live_tree_blob_along(const std::string &given, const std::string &node_path)
{
	std::string dir = without_trailing_slash(given);
	std::vector<std::string> components;
	for (size_t at = 0; at < node_path.size();) {
		size_t end = std::min(node_path.find('/', at), node_path.size());
		if (end > at)
			components.push_back(node_path.substr(at, end - at));
		at = end + 1;
	}
	if (node_path.empty() || node_path[0] != '/' || components.empty() ||
	    components.size() > (size_t)max_depth || has_own_name(dir))
		return {};
	std::vector<std::string> dirs = { dir }, names = { "" };
	for (const std::string &c : components) {
		std::string child = child_for(dirs.back(), c);
		if (child.empty())
			return {};
		dirs.push_back(join(dirs.back(), child));
		names.push_back(child);
	}

	walk w;
	w.root = dir;
	// The ancestors count as above the node, for the loop check of its subtree.
	for (size_t i = 0; i + 1 < dirs.size(); i++) {
		struct stat st;
		if (stat(dirs[i].c_str(), &st) == 0) {
			w.above.emplace_back(st.st_dev, st.st_ino);
			w.above_paths.push_back(dirs[i]);
		}
	}
	live_node node = read_node(w, dirs.back(), names.back(), (int)components.size());
	w.above.clear();
	w.above_paths.clear();
	for (size_t i = dirs.size() - 1; i-- > 0;) {
		live_node parent = read_node(w, dirs[i], names[i], (int)i, false);
		parent.children.push_back(std::move(node));
		node = std::move(parent);
	}
	// An overlay's fragments name their targets in the root's __fixups__.
	struct stat st;
	std::string fixups_dir = join(dir, "__fixups__");
	if (names[1] != "__fixups__" && stat(fixups_dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
		live_node fixups = read_node(w, fixups_dir, "__fixups__", 1);
		auto at = std::find_if(node.children.begin(), node.children.end(),
				       [&](const live_node &n) { return n.name > fixups.name; });
		node.children.insert(at, std::move(fixups));
	}
	return blob_of(w, node);
}
