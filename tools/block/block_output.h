// The hex dump of a block (the raw bytes -o writes are output_target.h's).
#ifndef BLOCK_OUTPUT_H
#define BLOCK_OUTPUT_H

#include <ostream>
#include <string>
#include <vector>

// "0000: xx xx ..." with the offset in hex and 16 bytes a line.
void write_hex_dump(std::ostream &out, const std::vector<unsigned char> &bytes);

#endif
