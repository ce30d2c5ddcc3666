// The hex digits the tool's outputs are written with, against printf's own
// "%02x" and "%0*zx" for the same bytes and numbers.
#include "tools/hex_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {
std::string printf_pairs(const std::vector<unsigned char> &v)
{
	std::string out;
	// Four bytes hold the longest piece exactly: a space, two digits and the terminating NUL. An
	// unsigned char never needs a third digit, so nothing is cut.
	char b[4];
	for (size_t i = 0; i < v.size(); i++) {
		snprintf(b, sizeof(b), i ? " %02x" : "%02x", v[i]);
		out += b;
	}
	return out;
}

TEST(HexText, PairsAsPrintfWritesThem)
{
	const std::vector<std::vector<unsigned char>> cases = {
		{}, { 0 }, { 0x0a }, { 0xff, 0x00, 0x7f, 0x80 }, { 0x3e, 0x1a, 0x64, 0x45, 0x1b, 0x7b, 0x00, 0x0d },
	};
	for (const std::vector<unsigned char> &v : cases)
		EXPECT_EQ(hex_pairs(v.data(), v.size()), printf_pairs(v));
	std::vector<unsigned char> all;
	for (int b = 0; b < 256; b++)
		all.push_back((unsigned char)b);
	EXPECT_EQ(hex_pairs(all.data(), all.size()), printf_pairs(all));
}

TEST(HexText, NumbersAsPrintfWritesThem)
{
	const struct {
		size_t value;
		int width;
	} cases[] = { { 0, 4 }, { 0x10, 4 }, { 0x440, 4 }, { 0xffff, 4 }, { 0x10000, 4 }, { 0xabc, 1 },
		      { 0, 0 }, { 0x12345678, 2 }, { ~(size_t)0, 4 } };
	for (const auto &c : cases) {
		char want[40];
		// The width is a minimum that pads with zeros: 0x10 at width 4 gives 0010, while 0x10000
		// keeps all five digits.
		snprintf(want, sizeof(want), "%0*zx", c.width, c.value);
		// The text already there shows that append_hex_number adds behind what the string holds
		// instead of replacing it.
		std::string got = "x";
		append_hex_number(got, c.value, c.width);
		EXPECT_EQ(got, std::string("x") + want) << c.value << " at width " << c.width;
	}
}
} // namespace
