// Loading and checking device trees.
#include "dt_input.h"
#include "dt_compile.h"
#include "dt_util.h"
#include "live_tree.h"
#include "tools/tool_error.h"

#include <algorithm>
#include <iostream>
#include <iterator>

extern "C" {
#include <libfdt.h>
}

const char stdin_name[] = "standard input";

namespace {
std::vector<char> read_stdin()
{
	return read_bounded(0, stdin_name, dt_max_blob);
}
} // namespace

bool is_dtb(const std::vector<char> &bytes)
{
	return bytes.size() >= 4 && fdt_magic(bytes.data()) == FDT_MAGIC;
}

dt_blob dt_from_bytes(const std::string &where, std::vector<char> bytes)
{
	if (bytes.size() > dt_max_blob)
		throw tool_error(where, too_large_for_a_tree(std::to_string(bytes.size())));
	if (bytes.size() < sizeof(struct fdt_header))
		throw tool_error(where, "truncated device tree blob (" + std::to_string(bytes.size()) +
						" bytes)");
	// libfdt 1.6.1's fdt_check_full dereferences a null name when a blob of a
	// version before 16 has a root node that is not a path, so those old layouts
	// (dtc writes 17) are refused before libfdt walks the structure.
	if (fdt_check_header(bytes.data()) == 0 && fdt_version(bytes.data()) < 16)
		throw tool_error(where, "device tree blob version " +
						std::to_string(fdt_version(bytes.data())) +
						" is not supported (16 or later is)");
	int rc = fdt_check_full(bytes.data(), bytes.size());
	if (rc != 0)
		throw tool_error(where, std::string("invalid device tree blob: ") + fdt_strerror(rc));
	return dt_blob{ where, std::move(bytes) };
}

dt_input dt_read(const std::string &path)
{
	if (path == "-")
		return { path, false, read_stdin() };
	if (is_directory(path))
		return { path, true, {} };
	return { path, false, read_file(path) };
}

dt_blob dt_load(const std::string &path, const std::vector<std::string> &include_dirs,
		const std::string &node_path)
{
	return dt_load(dt_read(path), include_dirs, node_path);
}

dt_blob dt_load(dt_input in, const std::vector<std::string> &include_dirs, const std::string &node_path)
{
	const std::string &path = in.path;
	if (in.directory) {
		std::vector<char> along = live_tree_blob_along(path, node_path);
		return dt_from_bytes(path, along.empty() ? live_tree_blob(path) : std::move(along));
	}
	std::vector<char> &bytes = in.bytes;
	const std::string where = path == "-" ? stdin_name : path;
	if (bytes.empty())
		throw tool_error(where, "empty file");
	if (is_dtb(bytes))
		return dt_from_bytes(where, std::move(bytes));
	// Source text holds no NUL; a blob whose magic is damaged is not fed to cpp.
	if (std::find(bytes.begin(), bytes.end(), '\0') != bytes.end())
		throw tool_error(where, "not a device tree: neither a blob (no d00dfeed magic) nor "
					"source text (it holds NUL bytes)");
	// A file name that starts with "-" must not read as an option of cpp.
	std::string source = path == "-" || path[0] != '-' ? path : "./" + path;
	dt_blob blob = dt_from_bytes(where, dt_compile_source(where, source, std::string(bytes.begin(), bytes.end()),
							      include_dirs));
	blob.from_source = true;
	return blob;
}
