// Hex digits for byte lists and offsets.
#include "hex_text.h"

std::string hex_pairs(const unsigned char *bytes, size_t n)
{
	std::string out;
	// Room for two digits and a space a byte, so appending never reallocates.
	out.reserve(n * 3);
	for (size_t i = 0; i < n; i++) {
		if (i)
			out += ' ';
		append_hex_byte(out, bytes[i]);
	}
	return out;
}

void append_hex_number(std::string &out, size_t value, int width)
{
	char digits[2 * sizeof(size_t)];
	int n = 0;
	// The test comes last so that 0 still gives one digit.
	do {
		digits[n++] = "0123456789abcdef"[value & 15];
		value >>= 4;
	} while (value);
	for (int i = n; i < width; i++)
		out += '0';
	// Digits were stored lowest first: 0x1a is held as a, 1.
	while (n > 0)
		out += digits[--n];
}
