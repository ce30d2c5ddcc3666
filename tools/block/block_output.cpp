// The hex dump of a block, written into one string and handed to the stream once.
#include "block_output.h"
#include "tools/hex_text.h"

void write_hex_dump(std::ostream &out, const std::vector<unsigned char> &bytes)
{
	std::string text;
	text.reserve((bytes.size() / 16 + 1) * (6 + 16 * 3 + 1));
	for (size_t off = 0; off < bytes.size(); off += 16) {
		append_hex_number(text, off, 4);
		text += ':';
		for (size_t i = off; i < off + 16 && i < bytes.size(); i++) {
			text += ' ';
			append_hex_byte(text, bytes[i]);
		}
		text += '\n';
	}
	out << text;
}
