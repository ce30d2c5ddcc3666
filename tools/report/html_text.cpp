// Escaping for the report page: every string that reaches it passes here.
#include "html_text.h"

#include <cstdio>

namespace {
// Length of the well-formed UTF-8 sequence at s[i] (1 to 4), or 0 when the
// bytes there are not one (a stray continuation byte, an overlong form, a
// surrogate, a value past U+10FFFF, a sequence cut short).
size_t utf8_length(const std::string &s, size_t i)
{
	unsigned char c = (unsigned char)s[i];
	if (c < 0x80)
		return 1;
	size_t n;
	unsigned lo = 0x80, hi = 0xbf; // the second byte's range
	if (c >= 0xc2 && c <= 0xdf)
		n = 2;
	else if (c >= 0xe0 && c <= 0xef) {
		n = 3;
		if (c == 0xe0)
			lo = 0xa0;
		if (c == 0xed)
			hi = 0x9f;
	} else if (c >= 0xf0 && c <= 0xf4) {
		n = 4;
		if (c == 0xf0)
			lo = 0x90;
		if (c == 0xf4)
			hi = 0x8f;
	} else
		return 0;
	if (i + n > s.size())
		return 0;
	for (size_t k = 1; k < n; k++) {
		unsigned char b = (unsigned char)s[i + k];
		if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xbf))
			return 0;
	}
	return n;
}
} // namespace

std::string html_escape(const std::string &text)
{
	std::string out;
	out.reserve(text.size());
	char hex[8];
	for (size_t i = 0; i < text.size();) {
		unsigned char c = (unsigned char)text[i];
		size_t n = utf8_length(text, i);
		if (n == 0) {
			out += "\xef\xbf\xbd"; // U+FFFD
			i++;
			continue;
		}
		if (n > 1) {
			out.append(text, i, n);
			i += n;
			continue;
		}
		i++;
		switch (c) {
		case '&': out += "&amp;"; break;
		case '<': out += "&lt;"; break;
		case '>': out += "&gt;"; break;
		case '"': out += "&quot;"; break;
		case '\'': out += "&#39;"; break;
		case '\t':
		case '\n': out += (char)c; break;
		default:
			if (c < 0x20 || c == 0x7f) {
				snprintf(hex, sizeof(hex), "\\x%02x", c);
				out += hex;
			} else
				out += (char)c;
		}
	}
	return out;
}

std::string html_id(const std::string &name)
{
	std::string out;
	char hex[4];
	for (unsigned char c : name) {
		if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
			out += (char)c;
		else {
			snprintf(hex, sizeof(hex), "-%02x", c);
			out += hex;
		}
	}
	return out;
}
