// File reads, paths and string lists shared by the tool's layers.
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

bool is_directory(const std::string &path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string dir_of(const std::string &path)
{
	size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return ".";
	return slash == 0 ? "/" : path.substr(0, slash);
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

std::vector<std::string> dt_strings(const void *value, size_t len)
{
	std::vector<std::string> out;
	dt_each_string(value, len, [&](std::string_view s) { out.emplace_back(s); });
	return out;
}
