// Exploding a blob into a directory tree with libfdt's read-only walk.
#include "live_tree_dir.h"

#include <fstream>
#include <stdexcept>
#include <sys/stat.h>

extern "C" {
#include <libfdt.h>
}

namespace {
void write_bytes(const std::string &path, const char *data, size_t size)
{
	std::ofstream out(path, std::ios::binary);
	out.write(data, (std::streamsize)size);
	if (!out)
		throw std::runtime_error("cannot write " + path);
}

// Makes dir before anything inside it, then recurses; mkdir fails if dir exists or its parent does
// not.
void write_node(const void *fdt, int node, const std::string &dir)
{
	if (mkdir(dir.c_str(), 0755) != 0)
		throw std::runtime_error("cannot create " + dir);
	std::string name = fdt_get_name(fdt, node, nullptr);
	name = name.substr(0, name.find('@'));
	// A node wireless-charger@3b gives 17 bytes, the NUL included; the root gives the NUL alone.
	// Written before the properties, so a property called name would replace it.
	write_bytes(dir + "/name", name.c_str(), name.size() + 1);
	int prop;
	fdt_for_each_property_offset(prop, fdt, node)
	{
		const char *pname = nullptr;
		int len = 0;
		const char *v = static_cast<const char *>(fdt_getprop_by_offset(fdt, prop, &pname, &len));
		write_bytes(dir + "/" + pname, v, (size_t)len);
	}
	int child;
	fdt_for_each_subnode(child, fdt, node)
		write_node(fdt, child, dir + "/" + fdt_get_name(fdt, child, nullptr));
}
} // namespace

void write_live_tree(const std::vector<char> &dtb, const std::string &dir)
{
	// The walk relies on a well-formed blob, so all of it is checked before the first directory is
	// made.
	if (fdt_check_full(dtb.data(), dtb.size()) != 0)
		throw std::runtime_error("not a valid blob for " + dir);
	write_node(dtb.data(), 0, dir);
}
