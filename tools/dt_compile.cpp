// cpp, then dtc, each run without a shell; their messages are passed on whole,
// with a hint when an include was not found.
#include "dt_compile.h"
#include "run_program.h"
#include "tool_error.h"

#include <regex>

namespace {
std::string trimmed(const std::string &text)
{
	size_t start = text.find_first_not_of(" \t\r\n");
	if (start == std::string::npos)
		return "";
	size_t end = text.find_last_not_of(" \t\r\n");
	return text.substr(start, end - start + 1);
}

std::string dir_of(const std::string &path)
{
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

// cpp says "fatal error: <name>: No such file or directory", dtc says
// "Couldn't open "<name>": No such file or directory".
std::string include_hint(const std::string &message)
{
	static const std::regex cpp_missing(R"(fatal error: ([^:\n]+): No such file or directory)");
	static const std::regex dtc_missing(R"(Couldn't open \"([^\"\n]+)\": No such file or directory)");
	std::smatch m;
	if (!std::regex_search(message, m, cpp_missing) && !std::regex_search(message, m, dtc_missing))
		return "";
	return "\nhint: " + m[1].str() +
	       " is in none of the include directories: add -I DIR for the one that holds it "
	       "(for a kernel tree: -I include -I scripts/dtc/include-prefixes)";
}

[[noreturn]] void failed(const std::string &where, const std::string &program, const program_result &r)
{
	std::string message = trimmed(r.err);
	if (message.empty())
		message = "exit status " + std::to_string(r.status) + ", no message";
	throw tool_error(where, program + " failed:\n" + message + include_hint(message));
}

// dtc from source on stdin to a blob with __symbols__ (-@), so labels can name
// nodes and overlays can be applied to it.
std::vector<char> run_dtc(const std::string &where, const std::string &text,
			  const std::vector<std::string> &include_dirs, bool symbols)
{
	std::vector<std::string> dtc = { "dtc", "-q", "-I", "dts", "-O", "dtb", "-o", "-" };
	if (symbols)
		dtc.push_back("-@");
	for (const std::string &d : include_dirs) {
		dtc.push_back("-i");
		dtc.push_back(d);
	}
	dtc.push_back("-");
	program_result r = run_program(dtc, text);
	if (r.status != 0)
		failed(where, "dtc", r);
	return std::vector<char>(r.out.begin(), r.out.end());
}
} // namespace

std::vector<char> dt_compile_source(const std::string &where, const std::string &path,
				    const std::string &text,
				    const std::vector<std::string> &include_dirs)
{
	// The kernel's flags for .dts files; cpp's linemarkers keep the file
	// names and line numbers of dtc's messages those of the sources.
	std::vector<std::string> cpp = { "cpp", "-nostdinc" };
	std::vector<std::string> dirs;
	if (path != "-")
		dirs.push_back(dir_of(path));
	dirs.insert(dirs.end(), include_dirs.begin(), include_dirs.end());
	for (const std::string &d : dirs) {
		cpp.push_back("-I");
		cpp.push_back(d);
	}
	cpp.insert(cpp.end(), { "-undef", "-D__DTS__", "-x", "assembler-with-cpp", path });
	program_result r = run_program(cpp, path == "-" ? text : "");
	if (r.status != 0)
		failed(where, "cpp", r);
	// dtc's own /include/ is searched in the same directories.
	return run_dtc(where, r.out, dirs, true);
}

std::vector<char> dt_compile_plain(const std::string &where, const std::string &text)
{
	return run_dtc(where, text, {}, false);
}
