// Running the built tool in a fresh directory: env(1) sets the working
// directory and the added variables and then executes the tool itself, so the
// status is the tool's own, a signal included. $QV7042_TOOL names another
// build of the tool to run instead (the arm64 one), under the emulator
// $QV7042_TOOL_EMULATOR names, if set.
#include "tool_run.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
std::string fresh_dir()
{
	const char *tmp = getenv("TMPDIR");
	std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv7042-tool-run-XXXXXX";
	if (!mkdtemp(tmpl.data()))
		throw std::runtime_error("mkdtemp " + tmpl + " failed");
	return tmpl;
}

// Absolute paths: the run's working directory and PATH are the call's own.
std::vector<std::string> tool_command()
{
	const char *tool = getenv("QV7042_TOOL");
	const char *emulator = getenv("QV7042_TOOL_EMULATOR");
	std::vector<std::string> cmd;
	if (emulator && *emulator)
		cmd.push_back(fs::absolute(emulator).string());
	cmd.push_back(tool && *tool ? fs::absolute(tool).string() : TOOL_BINARY);
	return cmd;
}

void make_parent(const fs::path &p)
{
	if (p.has_parent_path())
		fs::create_directories(p.parent_path());
}

// Links are listed, not followed.
void survey(const fs::path &dir, tool_result &r, bool after)
{
	for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
	     ++it) {
		std::string rel = fs::relative(it->path(), dir).string();
		(after ? r.after : r.before).insert(rel);
		if (after && !it->is_symlink() && it->is_regular_file()) {
			std::ifstream in(it->path(), std::ios::binary);
			r.files[rel].assign(std::istreambuf_iterator<char>(in), {});
		}
	}
}
} // namespace

tool_result run_tool(const tool_call &call)
{
	const fs::path dir = fresh_dir();
	tool_result r;
	try {
		for (const auto &[name, bytes] : call.files) {
			make_parent(dir / name);
			std::ofstream(dir / name, std::ios::binary) << bytes;
		}
		for (const std::string &d : call.dirs)
			fs::create_directories(dir / d);
		for (const auto &[name, target] : call.links) {
			make_parent(dir / name);
			fs::create_symlink(target, dir / name);
		}
		survey(dir, r, false);
		std::vector<std::string> argv = { "env", "-C", dir.string() };
		argv.insert(argv.end(), call.env.begin(), call.env.end());
		argv.insert(argv.end(), call.wrapper.begin(), call.wrapper.end());
		static const std::vector<std::string> tool = tool_command();
		argv.insert(argv.end(), tool.begin(), tool.end());
		argv.insert(argv.end(), call.args.begin(), call.args.end());
		static_cast<program_result &>(r) = run_program(argv, call.input);
		survey(dir, r, true);
	} catch (...) {
		fs::remove_all(dir);
		throw;
	}
	fs::remove_all(dir);
	return r;
}

tool_result run_tool(const std::vector<std::string> &args, const std::string &input)
{
	return run_tool(tool_call{ args, input, {}, {}, {}, {} });
}
