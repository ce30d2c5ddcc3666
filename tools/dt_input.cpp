// Loading and checking device trees, and choosing the chip's node.
#include "dt_input.h"
#include "run_program.h"
#include "tool_error.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <regex>
#include <sys/stat.h>

extern "C" {
#include <libfdt.h>
}

// Turns a .dts or .dtb file, or source text in memory, into a checked blob, and finds the node to
// parse in it. dt_load reads the file and branches on the magic: a blob goes straight to
// dt_from_bytes, while source first passes through compile_dts, which runs cpp when needed and
// then dtc. Each dt_blob made here comes out of dt_from_bytes, so dt_select_node walks the tree
// without checking it again. Failures are thrown as tool_error with the path or the caller's
// label.
const char qv7042_compatible[] = "qv7042,adsp";

namespace {
// Leading blank lines are skipped, so "\n a.dts:3: bad\nmore" gives "a.dts:3: bad"; text of
// whitespace alone gives "".
std::string first_line(const std::string &text)
{
	size_t start = text.find_first_not_of(" \t\r\n");
	if (start == std::string::npos)
		return "";
	size_t end = text.find('\n', start);
	return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string dir_of(const std::string &path)
{
	size_t slash = path.rfind('/');
	// "a.dts" gives "." and "x/y/a.dts" gives "x/y"; for "/a.dts" the slash itself is kept, since
	// an empty string would not name the root.
	return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

bool uses_cpp_include(const std::string &source)
{
	// The \n alternative finds an include on a later line without relying on ^ matching there.
	// dtc's own /include/ has no # and does not match.
	static const std::regex include_line(R"((^|\n)[ \t]*#[ \t]*include\b)");
	return std::regex_search(source, include_line);
}

// dtc from source to blob; input is a file name, or "-" for text on stdin.
std::vector<char> run_dtc(const std::string &where, const std::string &input,
			  const std::string &text, const std::vector<std::string> &include_dirs)
{
	std::vector<std::string> dtc = { "dtc", "-q", "-I", "dts", "-O", "dtb", "-o", "-" };
	for (const std::string &d : include_dirs) {
		dtc.push_back("-i");
		dtc.push_back(d);
	}
	// When input is a file name, compile_dts leaves text empty and dtc reads the file instead of
	// stdin.
	dtc.push_back(input);
	program_result r = run_program(dtc, text);
	if (r.status != 0) {
		std::string why = first_line(r.err);
		throw tool_error(where, "dtc failed: " + (why.empty() ? "no output" : why));
	}
	return std::vector<char>(r.out.begin(), r.out.end());
}

std::vector<char> compile_dts(const std::string &path, const std::string &source,
			      const std::vector<std::string> &include_dirs)
{
	std::string text;
	bool preprocessed = uses_cpp_include(source);
	// dtc's own /include/ is resolved by dtc; only C-style #include needs cpp,
	// run with the flags the kernel build uses for .dts files.
	if (preprocessed) {
		std::vector<std::string> cpp = { "cpp", "-nostdinc", "-undef", "-D__DTS__",
						 "-x", "assembler-with-cpp", "-I", dir_of(path) };
		for (const std::string &d : include_dirs) {
			cpp.push_back("-I");
			cpp.push_back(d);
		}
		cpp.push_back(path);
		program_result r = run_program(cpp, "");
		if (r.status != 0)
			throw tool_error(path, "cpp failed: " + first_line(r.err));
		text = r.out;
	}

	// Without cpp, dtc reads the file itself, so its messages name it.
	std::vector<std::string> dirs = { dir_of(path) };
	// The file's own directory stays first, the order cpp got, so a name present in several
	// directories resolves the same way in both programs.
	dirs.insert(dirs.end(), include_dirs.begin(), include_dirs.end());
	return run_dtc(path, preprocessed ? "-" : path, text, dirs);
}
} // namespace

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

bool is_dtb(const std::vector<char> &bytes)
{
	// The size test must come first, because fdt_magic reads four bytes.
	return bytes.size() >= 4 && fdt_magic(bytes.data()) == FDT_MAGIC;
}

dt_blob dt_from_bytes(const std::string &where, std::vector<char> bytes)
{
	// The header has to be complete before fdt_check_header and fdt_version read its fields.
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
	// Passing the real buffer size lets libfdt refuse a blob whose header claims more bytes than
	// were read.
	int rc = fdt_check_full(bytes.data(), bytes.size());
	if (rc != 0)
		throw tool_error(where, std::string("invalid device tree blob: ") + fdt_strerror(rc));
	return dt_blob{ where, std::move(bytes) };
}

dt_blob dt_compile_text(const std::string &where, const std::string &source)
{
	return dt_from_bytes(where, run_dtc(where, "-", source, {}));
}

dt_blob dt_load(const std::string &path, const std::vector<std::string> &include_dirs)
{
	std::vector<char> bytes = read_file(path);
	// Without this test an empty file would fail is_dtb and be handed to dtc as source.
	if (bytes.empty())
		throw tool_error(path, "empty file");
	if (is_dtb(bytes))
		return dt_from_bytes(path, std::move(bytes));
	std::string source(bytes.begin(), bytes.end());
	return dt_from_bytes(path, compile_dts(path, source, include_dirs));
}

int dt_select_node(const dt_blob &blob, const std::string &node_path)
{
	const void *fdt = blob.data.data();
	// A given path wins outright: the node's compatible is not looked at. libfdt takes a path
	// without a leading slash as starting with an alias.
	if (!node_path.empty()) {
		int off = fdt_path_offset(fdt, node_path.c_str());
		if (off < 0)
			throw tool_error(blob.path, "node " + node_path + ": " + fdt_strerror(off));
		return off;
	}

	int found = -1;
	std::string paths;
	int count = 0;
	// Starting from -1 includes the root in the search; each later search resumes after the last
	// match, and a negative result ends it.
	for (int off = fdt_node_offset_by_compatible(fdt, -1, qv7042_compatible); off >= 0;
	     off = fdt_node_offset_by_compatible(fdt, off, qv7042_compatible)) {
		char path[1024];
		if (fdt_get_path(fdt, off, path, sizeof(path)) != 0)
			strcpy(path, "?");
		paths += (count ? ", " : "") + std::string(path);
		// Holds the last match, which is returned only when it is the sole one; paths gathers them
		// all for the error.
		found = off;
		count++;
	}
	if (count == 0)
		throw tool_error(blob.path, std::string("no node with compatible \"") + qv7042_compatible +
						    "\" (name one with --node PATH)");
	if (count > 1)
		throw tool_error(blob.path, std::to_string(count) + " nodes with compatible \"" +
						    qv7042_compatible + "\": " + paths +
						    " (choose one with --node PATH)");
	return found;
}
