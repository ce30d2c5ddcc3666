// The one way the tool suites run the built qv7042-dts: as a program, in a
// fresh directory of its own under TMPDIR, with what the run left there.
#ifndef TOOL_RUN_H
#define TOOL_RUN_H

#include "tools/input/run_program.h"

#include <map>
#include <set>
#include <string>
#include <vector>

struct tool_call {
	std::vector<std::string> args;            // after the program name
	std::string input;                        // its standard input
	std::vector<std::string> env;             // NAME=VALUE, added to the environment
	// Made in the directory before the run, so the arguments can name them by
	// relative paths: files (path -> bytes; their directories made as needed),
	// empty directories, and symbolic links (path -> target).
	std::map<std::string, std::string> files;
	std::vector<std::string> dirs;
	std::map<std::string, std::string> links;
	// A program and its arguments that run the tool (after env), in the same directory.
	std::vector<std::string> wrapper = {};
};

// status (exit status, or 128 + signal), out and err, and the directory's paths.
struct tool_result : program_result {
	std::set<std::string> before, after;      // every path in the directory, before and after
	std::map<std::string, std::string> files; // the regular files after, path -> bytes
};

// The directory is the tool's working directory and is removed afterwards.
tool_result run_tool(const tool_call &call);
tool_result run_tool(const std::vector<std::string> &args, const std::string &input = "");

#endif
