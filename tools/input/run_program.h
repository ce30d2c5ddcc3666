// Runs a program without a shell, feeding stdin and collecting its output.
#ifndef RUN_PROGRAM_H
#define RUN_PROGRAM_H

#include <cstdint>
#include <string>
#include <vector>

struct program_result {
	int status = -1; // exit status, or 128 + signal
	std::string out;
	std::string err;
	long max_rss_kb = 0; // the most memory it held (getrusage's ru_maxrss)
	bool out_cut = false; // it wrote more than max_out to stdout, and was killed
};

// argv[0] is looked up on PATH; drop_env names variables it does not get.
// It runs in a process group of its own, which a terminating signal to the
// tool kills (and waits for) before the tool ends by that signal. Throws
// tool_error when it cannot be started.
// Its stdout is kept up to max_out bytes: past that the child's group is
// killed and out_cut set; its stderr up to a MiB, the rest read and dropped.
program_result run_program(const std::vector<std::string> &argv, const std::string &input,
			   const std::vector<std::string> &drop_env = {}, size_t max_out = SIZE_MAX);

#endif
