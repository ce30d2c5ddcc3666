// Escaping by bytes, with UTF-8 checked as RFC 3629 defines it (no overlong
// forms, no surrogates, nothing past U+10FFFF).
#include "shown_text.h"

namespace {
// The length of the valid UTF-8 sequence at text[at] (1 for ASCII), or 0.
size_t utf8_length(std::string_view text, size_t at)
{
	unsigned char b = (unsigned char)text[at];
	if (b < 0x80)
		return 1;
	size_t n;
	unsigned char lo = 0x80, hi = 0xbf; // the range of the second byte
	if (b >= 0xc2 && b <= 0xdf)
		n = 2;
	else if (b >= 0xe0 && b <= 0xef) {
		n = 3;
		lo = b == 0xe0 ? 0xa0 : 0x80;
		hi = b == 0xed ? 0x9f : 0xbf;
	} else if (b >= 0xf0 && b <= 0xf4) {
		n = 4;
		lo = b == 0xf0 ? 0x90 : 0x80;
		hi = b == 0xf4 ? 0x8f : 0xbf;
	} else
		return 0;
	if (text.size() - at < n)
		return 0;
	for (size_t i = 1; i < n; i++) {
		unsigned char c = (unsigned char)text[at + i];
		if (c < (i == 1 ? lo : 0x80) || c > (i == 1 ? hi : 0xbf))
			return 0;
	}
	return n;
}

void append_hex(std::string &out, unsigned char b)
{
	static const char digits[] = "0123456789abcdef";
	out += "\\x";
	out += digits[b >> 4];
	out += digits[b & 15];
}

std::string escaped(std::string_view text, bool keep_layout)
{
	std::string out;
	out.reserve(text.size());
	for (size_t at = 0; at < text.size();) {
		unsigned char b = (unsigned char)text[at];
		size_t n = utf8_length(text, at);
		bool control = b < 0x20 || b == 0x7f;
		// A C1 control is U+0080 to U+009F: c2 80 to c2 9f.
		bool c1 = n == 2 && b == 0xc2 && (unsigned char)text[at + 1] <= 0x9f;
		if (control && keep_layout && (b == '\n' || b == '\t'))
			control = false;
		if (n == 0 || control || c1) {
			size_t bad = n == 0 ? 1 : n;
			for (size_t i = 0; i < bad; i++)
				append_hex(out, (unsigned char)text[at + i]);
			at += bad;
			continue;
		}
		out.append(text.substr(at, n));
		at += n;
	}
	return out;
}
} // namespace

std::string shown(std::string_view text)
{
	return escaped(text, false);
}

std::string shown_lines(std::string_view text)
{
	return escaped(text, true);
}
