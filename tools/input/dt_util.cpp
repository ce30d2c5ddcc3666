// File reads, node paths and property walks shared by the tool's layers.
#include "dt_util.h"
#include "tools/tool_error.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

extern "C" {
#include <libfdt.h>
}

std::vector<char> read_file(const std::string &path)
{
	struct stat st;
	if (stat(path.c_str(), &st) != 0)
		throw tool_error(path, strerror(errno));
	if (S_ISDIR(st.st_mode))
		throw tool_error(path, "is a directory");
	std::ifstream in(path, std::ios::binary);
	if (!in)
		throw tool_error(path, strerror(errno));
	std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	if (in.bad())
		throw tool_error(path, "read failed");
	return bytes;
}

int dt_node_path(const void *fdt, int node, std::string &path)
{
	// A path is never longer than the blob that holds its names, so the
	// buffer grows until it fits or libfdt gives another error.
	std::vector<char> buf(256);
	int rc;
	while ((rc = fdt_get_path(fdt, node, buf.data(), (int)buf.size())) == -FDT_ERR_NOSPACE &&
	       buf.size() <= fdt_totalsize(fdt))
		buf.resize(buf.size() * 2);
	path = rc == 0 ? buf.data() : "";
	return rc;
}

std::string dt_node_path(const void *fdt, int node)
{
	std::string path;
	return dt_node_path(fdt, node, path) == 0 ? path : "?";
}

std::vector<dt_property> dt_properties(const void *fdt, int node)
{
	std::vector<dt_property> out;
	int prop;
	fdt_for_each_property_offset(prop, fdt, node)
	{
		const char *name = nullptr;
		int len = 0;
		const void *v = fdt_getprop_by_offset(fdt, prop, &name, &len);
		if (!v || !name)
			continue;
		out.push_back({ name, static_cast<const unsigned char *>(v), len });
	}
	return out;
}
