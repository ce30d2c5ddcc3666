// File reads, paths and string lists shared by the tool's layers.
#include "dt_util.h"
#include "tools/tool_error.h"

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

extern "C" {
#include <libfdt.h>
}

std::string too_large_for_a_tree(const std::string &bytes)
{
	return bytes + " bytes, larger than a flattened tree can hold (arm64 Linux boots from " +
	       std::to_string(dt_max_blob) + " at most)";
}

std::vector<char> read_bounded(int fd, const std::string &where, size_t limit)
{
	struct stat st;
	if (fstat(fd, &st) != 0)
		throw tool_error(where, strerror(errno));
	if (S_ISDIR(st.st_mode))
		throw tool_error(where, "is a directory");
	if (S_ISREG(st.st_mode) && (unsigned long long)st.st_size > limit)
		throw tool_error(where, too_large_for_a_tree(std::to_string(st.st_size)));
	// A regular file in one read of its size; a pipe in large ones, one byte
	// past the limit at most.
	std::vector<char> bytes(S_ISREG(st.st_mode) ? (size_t)st.st_size + 1 : 65536);
	size_t got = 0;
	for (;;) {
		if (got == bytes.size())
			bytes.resize(std::min(bytes.size() * 2, limit + 1));
		ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0)
			throw tool_error(where, "read failed");
		if (n == 0)
			break;
		got += (size_t)n;
		if (got > limit)
			throw tool_error(where, too_large_for_a_tree("more than " + std::to_string(limit)) +
							", not read further");
	}
	bytes.resize(got);
	return bytes;
}

std::vector<char> read_file(const std::string &path)
{
	struct stat st;
	if (stat(path.c_str(), &st) != 0)
		throw tool_error(path, strerror(errno));
	if (S_ISDIR(st.st_mode))
		throw tool_error(path, "is a directory");
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
	if (fd < 0)
		throw tool_error(path, strerror(errno));
	try {
		std::vector<char> bytes = read_bounded(fd, path, dt_max_blob);
		close(fd);
		return bytes;
	} catch (...) {
		close(fd);
		throw;
	}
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
