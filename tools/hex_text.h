// Bytes as lower-case hex digits, the way the tool's outputs show them (the
// hex dump, the node's lines, check's messages, decode's byte fields), each
// byte from a table rather than a formatted call: with the hex dump a
// formatted call a byte was most of a run that prints one.
#ifndef HEX_TEXT_H
#define HEX_TEXT_H

#include <cstddef>
#include <string>

// Two digits for the byte: 0x0a is "0a".
inline void append_hex_byte(std::string &out, unsigned char b)
{
	static const char digits[] = "0123456789abcdef";
	out += digits[b >> 4];
	out += digits[b & 15];
}

// The n bytes as "0a 0b 0c" (empty for none).
std::string hex_pairs(const unsigned char *bytes, size_t n);

// The number in hex, with leading zeros to at least width digits (printf's
// "%0*zx").
void append_hex_number(std::string &out, size_t value, int width);

#endif
