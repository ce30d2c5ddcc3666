// The pieces check's messages are built from: quoting, lists, hex bytes and
// small counts in words.
#include "check_parts.h"
#include "tools/hex_text.h"


namespace check_detail {
std::string in_quotes(const std::string &s)
{
	return "\"" + s + "\"";
}

std::string join(const std::vector<std::string> &v, const char *sep)
{
	std::string s;
	for (const std::string &x : v)
		s += (s.empty() ? "" : sep) + x;
	return s;
}

std::string hex_bytes(const std::vector<unsigned char> &v, size_t from, size_t to)
{
	size_t end = to < v.size() ? to : v.size();
	return from < end ? hex_pairs(v.data() + from, end - from) : std::string();
}

// A value dtc wrote from a string: printable bytes, terminated.
bool looks_like_text(const std::vector<unsigned char> &v)
{
	if (v.empty() || v.back() != 0 || v.size() < 2)
		return false;
	for (size_t i = 0; i + 1 < v.size(); i++)
		if (v[i] != 0 && (v[i] < 0x20 || v[i] > 0x7e))
			return false;
	return v[0] != 0;
}

// "four" for 4; digits past ten.
std::string count_word(unsigned n)
{
	static const char *const words[] = { "no",  "one",   "two",   "three", "four", "five",
					     "six", "seven", "eight", "nine",  "ten" };
	return n < sizeof(words) / sizeof(words[0]) ? words[n] : std::to_string(n);
}
} // namespace check_detail
