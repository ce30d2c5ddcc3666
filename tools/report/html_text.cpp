// Escaping for the report page: every string that reaches it passes here.
#include "html_text.h"

#include "tools/shown_text.h"

#include <cstdio>

std::string html_escape(const std::string &text)
{
	// Bytes a terminal would not show plainly are shown as the tool shows
	// them everywhere (\xNN); what is left is text, in which only the five
	// characters of markup need a reference.
	std::string out;
	for (char c : shown_lines(text)) {
		switch (c) {
		case '&': out += "&amp;"; break;
		case '<': out += "&lt;"; break;
		case '>': out += "&gt;"; break;
		case '"': out += "&quot;"; break;
		case '\'': out += "&#39;"; break;
		default: out += c;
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
