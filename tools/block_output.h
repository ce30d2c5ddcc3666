// Writing a block out: as a hex dump, or as raw bytes that appear atomically.
#ifndef BLOCK_OUTPUT_H
#define BLOCK_OUTPUT_H

#include <ostream>
#include <string>
#include <vector>

// "0000: xx xx ..." with the offset in hex and 16 bytes a line.
void write_hex_dump(std::ostream &out, const std::vector<unsigned char> &bytes);

// An output file on its way: a temporary beside the target, created before any
// work is done (so an unwritable path fails first, and alone), renamed over the
// target by output_file_commit, and removed when it goes out of scope uncommitted.
struct output_file {
	std::string path;
	std::string tmp;
	int fd = -1;

	output_file() = default;
	output_file(const output_file &) = delete;
	output_file &operator=(const output_file &) = delete;
	~output_file();
};

// Both throw tool_error naming the target path.
void output_file_open(output_file &f, const std::string &path);
void output_file_commit(output_file &f, const std::vector<unsigned char> &bytes);

#endif
