// The hex dump of a block.
#include "block_output.h"

#include <cstdio>

// Formats each row into one reused stack buffer; 20 bytes give row 0000 with 16 bytes and row 0010
// with 4.
void write_hex_dump(std::ostream &out, const std::vector<unsigned char> &bytes)
{
	char line[8 + 16 * 3 + 2];
	for (size_t off = 0; off < bytes.size(); off += 16) {
		int n = snprintf(line, sizeof(line), "%04zx:", off);
		for (size_t i = off; i < off + 16 && i < bytes.size(); i++)
			n += snprintf(line + n, sizeof(line) - (size_t)n, " %02x", bytes[i]);
		out << line << '\n';
	}
}
