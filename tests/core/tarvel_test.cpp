// The four readers against the results of the kernel's of_property_read_*
// helpers: missing, empty, short, exact and longer properties, string lists.
#include "support.h"

#include "host/host_env.h"
#include "include/dts/tarvel.h"

#include <cstring>

namespace {
// Compiles one set of properties into a tree before each test and runs a table of calls to one
// reader over it, checking return code, output and log. Outputs start from a known filler, so an
// unexpected write shows up as well as a wrong value. The printk sink collects lines in the
// fixture, and only the string counter is expected to log, when a list is too long.
const char tag[] = "wireless_qv7042_dts";

// Cells in <> are stored big-endian, so p_exact is the bytes 01 02 03 04; s_unterminated is a
// whole "a" and then a b without its NUL.
const char props[] = R"(
	p_empty;
	p_short = [01 02 03];
	p_exact = <0x01020304>;
	p_long = <0x01020304 0x05060708>;
	s_list = "a", "bc", "";
	s_empty_string = "";
	s_unterminated = [61 00 62];
	s_no_nul = [61 62];
	s_four = "a", "b", "c", "d";
	s_five = "a", "b", "c", "d", "e";
)";

class Readers : public ::testing::Test {
protected:
	void SetUp() override
	{
		blob = compile_dts_text(chip_source(props));
		np = { blob.data.data(), dt_choose_node(blob, "").offset };
		host_set_printk_sink(
			[](void *ctx, int level, const std::string &text) {
				static_cast<std::vector<std::string> *>(ctx)->push_back(
					host_log_line(level, text));
			},
			&log);
	}
	// The sink points at log, which dies with the fixture, so it is removed first.
	void TearDown() override { host_set_printk_sink(nullptr, nullptr); }

	dt_blob blob;
	device_node np{};
	std::vector<std::string> log;
};

struct u32_case {
	const char *property;
	int rc;
	uint32_t value;
};

// On failure the reader still writes the default, its last argument; out starts as 0x11111111 so
// that this write is seen. A longer property gives its first cell.
TEST_F(Readers, ReadU32)
{
	const u32_case cases[] = {
		{ "p_missing", -22, 0x5a5a5a5a }, { "p_empty", -75, 0x5a5a5a5a },
		{ "p_short", -75, 0x5a5a5a5a },   { "p_exact", 0, 0x01020304 },
		{ "p_long", 0, 0x01020304 },
	};
	for (const u32_case &c : cases) {
		u32 out = 0x11111111;
		EXPECT_EQ(tarvel_read_u32(tag, &np, c.property, &out, 0x5a5a5a5a), c.rc) << c.property;
		EXPECT_EQ(out, c.value) << c.property;
	}
	EXPECT_TRUE(log.empty()) << join_lines(log);
}

struct u8_case {
	const char *property;
	int rc;
	bool copied;
};

TEST_F(Readers, ReadU8ArrayOfFourBytes)
{
	const u8_case cases[] = {
		{ "p_missing", -22, false }, { "p_empty", -75, false }, { "p_short", -75, false },
		{ "p_exact", 0, true },      { "p_long", 0, true },
	};
	for (const u8_case &c : cases) {
		unsigned char out[8];
		// Four bytes are asked for, so bytes 4 to 7 must keep 0xcc even on success, and all eight
		// on failure.
		memset(out, 0xcc, sizeof(out));
		EXPECT_EQ(tarvel_read_u8_array(tag, &np, c.property, out, 4), c.rc) << c.property;
		const unsigned char read[4] = { 1, 2, 3, 4 };
		for (int i = 0; i < 8; i++) {
			unsigned char want = (c.copied && i < 4) ? read[i] : 0xcc;
			EXPECT_EQ(out[i], want) << c.property << ": destination byte " << i;
		}
	}
	EXPECT_TRUE(log.empty()) << join_lines(log);
}

struct count_case {
	const char *property;
	int rc;
};

// Two rows of two leave room for 4 strings, so s_four fits and s_five gives -22 and a line. The
// empty string in s_list counts too, making 3.
TEST_F(Readers, CountStringsWithRoomForTwoRowsOfTwo)
{
	const count_case cases[] = {
		{ "p_missing", -22 }, { "p_empty", -61 },        { "s_list", 3 },
		{ "s_empty_string", 1 }, { "s_unterminated", -84 }, { "s_no_nul", -84 },
		{ "p_exact", -84 },   { "s_four", 4 },           { "s_five", -22 },
	};
	for (const count_case &c : cases) {
		log.clear();
		EXPECT_EQ(tarvel_read_count_strings(tag, &np, c.property, 2, 2), c.rc) << c.property;
		std::vector<std::string> expected;
		if (c.property == std::string("s_five"))
			expected = { "<3>[E/wireless_qv7042_dts] tarvel_read_count_strings: s_five holds 5 "
				     "strings, more than 4" };
		EXPECT_EQ(log, expected) << c.property;
	}
}

struct index_case {
	const char *property;
	unsigned int index;
	int rc;
	const char *text; // expected string when rc is 0
};

// Only the strings up to the index have to be terminated: s_unterminated gives "a" at 0 but -84 at
// 1. Index 0x80000000, negative if taken as an int, must count as past the end, -61.
TEST_F(Readers, ReadStringIndex)
{
	const index_case cases[] = {
		{ "s_list", 0, 0, "a" },
		{ "s_list", 1, 0, "bc" },
		{ "s_list", 2, 0, "" },
		{ "s_list", 3, -61, nullptr },
		{ "s_list", 0x80000000u, -61, nullptr },
		{ "p_missing", 0, -22, nullptr },
		{ "p_empty", 0, -61, nullptr },
		{ "s_unterminated", 0, 0, "a" },
		{ "s_unterminated", 1, -84, nullptr },
		{ "s_unterminated", 2, -84, nullptr },
		{ "s_no_nul", 0, -84, nullptr },
	};
	for (const index_case &c : cases) {
		// Compared by address on failure, so out must still point at this very array.
		const char sentinel[] = "untouched";
		const char *out = sentinel;
		EXPECT_EQ(tarvel_read_string_index(tag, &np, c.property, c.index, &out), c.rc)
			<< c.property << "[" << c.index << "]";
		if (c.rc == 0)
			EXPECT_STREQ(out, c.text) << c.property << "[" << c.index << "]";
		else
			EXPECT_EQ(out, sentinel) << c.property << "[" << c.index << "]: out written on failure";
	}
	EXPECT_TRUE(log.empty()) << join_lines(log);
}
} // namespace
