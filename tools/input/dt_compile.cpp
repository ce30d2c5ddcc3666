// cpp, then dtc, each run without a shell; their messages are passed on whole,
// with a hint when an include was not found.
#include "dt_compile.h"
#include "dt_util.h"
#include "run_program.h"
#include "tools/tool_error.h"

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string trimmed(const std::string &text)
{
	size_t start = text.find_first_not_of(" \t\r\n");
	if (start == std::string::npos)
		return "";
	size_t end = text.find_last_not_of(" \t\r\n");
	return text.substr(start, end - start + 1);
}

bool exists(const std::string &path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0;
}

// The same directory, however it is spelt (a trailing slash, ./, a link).
bool same_dir(const std::string &a, const std::string &b)
{
	struct stat sa, sb;
	return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
	       sa.st_ino == sb.st_ino;
}

bool ends_with_dir(std::string dir, const std::string &tail)
{
	while (dir.size() > 1 && dir.back() == '/')
		dir.pop_back();
	size_t cut = dir.size() - tail.size();
	return dir == tail || (dir.size() > tail.size() && dir.compare(cut, tail.size(), tail) == 0 &&
			       dir[cut - 1] == '/');
}

// The first component of dir/name that is a symbolic link to nothing (a
// kernel tree copied without the directory its links point into), as
// "<link> is a broken symbolic link to <target>"; or "".
std::string broken_link(const std::string &dir, const std::string &name)
{
	std::string at = dir;
	for (size_t start = 0; start <= name.size();) {
		size_t end = name.find('/', start);
		end = end == std::string::npos ? name.size() : end;
		at += "/" + name.substr(start, end - start);
		struct stat st;
		if (lstat(at.c_str(), &st) != 0)
			return "";
		if (S_ISLNK(st.st_mode) && !exists(at)) {
			char target[4096];
			ssize_t n = readlink(at.c_str(), target, sizeof(target) - 1);
			return at + " is a broken symbolic link to " + std::string(target, n > 0 ? (size_t)n : 0);
		}
		start = end + 1;
	}
	return "";
}

// What gcc's cpp reads from the environment that would change which of its
// parts it runs (COMPILER_PATH, GCC_EXEC_PREFIX), which headers it finds
// beyond -nostdinc and the -I given (CPATH and the per-language paths), what
// it writes besides its output (DEPENDENCIES_OUTPUT, SUNPRO_DEPENDENCIES), or
// how its messages read (GCC_EXTRA_DIAGNOSTIC_OUTPUT; GCC_COMPARE_DEBUG runs
// it twice): a source compiles the same whoever runs the tool.
const std::vector<std::string> cpp_dropped_environment = {
	"COMPILER_PATH",	"GCC_EXEC_PREFIX",   "LIBRARY_PATH",	     "CPATH",
	"C_INCLUDE_PATH",	"CPLUS_INCLUDE_PATH", "OBJC_INCLUDE_PATH",   "DEPENDENCIES_OUTPUT",
	"SUNPRO_DEPENDENCIES", "GCC_COMPARE_DEBUG", "GCC_EXTRA_DIAGNOSTIC_OUTPUT",
};

// Text of a flattened tree is larger than the blob (a byte is written as two
// digits and a space, a cell as up to ten characters, with line markers
// between): cpp's output is cut far beyond what a 2 MiB blob takes.
const size_t max_cpp_output = 16 * dt_max_blob;

// The two directories a kernel tree's .dts files are compiled with.
const char *const kernel_dirs[] = { "include", "scripts/dtc/include-prefixes" };

// The name at the first place in message where prefix, a name of at least
// one character and none of stops, and suffix follow each other; "" if none.
// Matched by hand: a std::regex is compiled anew on every run, which cost more
// than the rest of a failed run (docs/bench.md).
std::string name_between(const std::string &message, const std::string &prefix, const char *stops,
			 const std::string &suffix)
{
	for (size_t at = message.find(prefix); at != std::string::npos; at = message.find(prefix, at + 1)) {
		size_t start = at + prefix.size();
		size_t end = std::min(message.find_first_of(stops, start), message.size());
		if (end > start && message.compare(end, suffix.size(), suffix) == 0)
			return message.substr(start, end - start);
	}
	return "";
}

// cpp says "fatal error: <name>: No such file or directory", dtc says
// "Couldn't open "<name>": No such file or directory". The hint says what is
// wrong with the name in the directories searched (dirs: the file's own, then
// the -I ones), and suggests only directories not given yet.
std::string include_hint(const std::string &message, const std::vector<std::string> &dirs)
{
	std::string name = name_between(message, "fatal error: ", ":\n", ": No such file or directory");
	if (name.empty())
		name = name_between(message, "Couldn't open \"", "\"\n", "\": No such file or directory");
	if (name.empty())
		return "";
	for (const std::string &d : dirs) {
		std::string link = broken_link(d, name);
		if (!link.empty())
			return "\nhint: " + name + " is not found: " + link + ", which does not exist";
	}
	auto given = [&](const std::string &dir) {
		for (const std::string &d : dirs)
			if (same_dir(d, dir) || ends_with_dir(d, dir))
				return true;
		return false;
	};
	// A given directory of a kernel tree (<linux>/include) names the tree, and
	// so the other one, when that is not given yet.
	std::vector<std::string> suggest;
	bool tree_known = false;
	for (const std::string &d : dirs)
		for (const char *own : kernel_dirs) {
			if (!ends_with_dir(d, own))
				continue;
			std::string root = d.substr(0, d.rfind(own));
			for (const char *other : kernel_dirs) {
				std::string sibling = root + other;
				if (other == own || !is_directory(sibling))
					continue;
				tree_known = true;
				if (!given(sibling)) {
					if (exists(sibling + "/" + name))
						return "\nhint: " + name + " is in " + sibling + ": add -I " + sibling;
					suggest.push_back("-I " + sibling);
				}
			}
		}
	if (!tree_known)
		for (const char *k : kernel_dirs)
			if (!given(k))
				suggest.push_back(std::string("-I ") + k);
	std::string hint = "\nhint: " + name + " is in none of the include directories";
	if (suggest.empty()) {
		std::string searched;
		for (const std::string &d : dirs)
			searched += (searched.empty() ? "" : ", ") + d;
		return hint + " (" + searched + ")";
	}
	std::string list;
	for (const std::string &s : suggest)
		list += (list.empty() ? "" : " ") + s;
	return hint + ": add -I DIR for the one that holds it (for a kernel tree: " + list + ")";
}

[[noreturn]] void failed(const std::string &where, const std::string &program, const program_result &r,
			 const std::vector<std::string> &dirs)
{
	std::string message = trimmed(r.err);
	if (message.empty())
		message = "exit status " + std::to_string(r.status) + ", no message";
	throw tool_error(where, program + " failed:", message + include_hint(message, dirs));
}

// Where execvp would find the program: PATH's entries (an empty one is the
// working directory), or execvp's own default when PATH is unset.
bool on_path(const std::string &program)
{
	const char *env = getenv("PATH");
	std::string path = env ? env : "/bin:/usr/bin";
	for (size_t start = 0;;) {
		size_t end = path.find(':', start);
		std::string dir = path.substr(start, end == std::string::npos ? end : end - start);
		std::string file = (dir.empty() ? "." : dir) + "/" + program;
		struct stat st;
		if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0)
			return true;
		if (end == std::string::npos)
			return false;
		start = end + 1;
	}
}

// A device has neither program as a rule, so the one error names what is
// missing and the inputs that need neither.
void require_programs(const std::string &where, const std::vector<std::string> &programs)
{
	std::vector<std::string> missing;
	for (const std::string &p : programs)
		if (!on_path(p))
			missing.push_back(p);
	if (missing.empty())
		return;
	std::string names = missing[0];
	for (size_t i = 1; i < missing.size(); i++)
		names += " and " + missing[i];
	throw tool_error(where, names + (missing.size() == 1 ? " is" : " are") +
					" not on PATH: a .dts source is compiled with cpp and dtc; a .dtb, "
					"a .dtbo or a live-tree directory (such as /proc/device-tree) "
					"needs neither");
}

// dtc from source on stdin to a blob with __symbols__ (-@), so labels can name
// nodes and overlays can be applied to it.
std::vector<char> run_dtc(const std::string &where, const std::string &text,
			  const std::vector<std::string> &include_dirs)
{
	std::vector<std::string> dtc = { "dtc", "-q", "-I", "dts", "-O", "dtb", "-o", "-", "-@" };
	for (const std::string &d : include_dirs) {
		dtc.push_back("-i");
		dtc.push_back(d);
	}
	dtc.push_back("-");
	program_result r = run_program(dtc, text, {}, dt_max_blob);
	if (r.out_cut)
		throw tool_error(where, "the compiled tree passes " + too_large_for_a_tree(std::to_string(dt_max_blob)));
	if (r.status != 0)
		failed(where, "dtc", r, include_dirs);
	return std::vector<char>(r.out.begin(), r.out.end());
}
} // namespace

std::vector<char> dt_compile_source(const std::string &where, const std::string &path,
				    const std::string &text,
				    const std::vector<std::string> &include_dirs)
{
	// The kernel's flags for .dts files; cpp's linemarkers keep the file
	// names and line numbers of dtc's messages those of the sources.
	require_programs(where, { "cpp", "dtc" });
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
	program_result r = run_program(cpp, path == "-" ? text : "", cpp_dropped_environment, max_cpp_output);
	if (r.out_cut)
		throw tool_error(where, "cpp's output passes " + std::to_string(max_cpp_output) +
						" bytes, more than the source of any flattened tree needs (its "
						"macros expand without end?)");
	if (r.status != 0)
		failed(where, "cpp", r, dirs);
	// dtc's own /include/ is searched in the same directories.
	return run_dtc(where, r.out, dirs);
}
