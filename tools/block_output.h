// Writing a block out: as a hex dump, or as raw bytes that appear atomically.
#ifndef BLOCK_OUTPUT_H
#define BLOCK_OUTPUT_H

#include <ostream>
#include <string>
#include <vector>

// "0000: xx xx ..." with the offset in hex and 16 bytes a line.
void write_hex_dump(std::ostream &out, const std::vector<unsigned char> &bytes);

// Writes to a temporary file beside path and renames it over path, so a failed
// run leaves no partial file. Throws tool_error.
void write_file_atomic(const std::string &path, const std::vector<unsigned char> &bytes);

#endif
