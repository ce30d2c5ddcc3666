// The shared parsers: string lists of decimal numbers read row by row into at
// most 3, 7 or 10 records, with nothing written outside those records.
#include "support.h"

#include "host/host_env.h"
#include "include/dts/adsp_wlc.h"

#include <cstring>

namespace {
enum which { temp, time_steps, mode };

// For mode, the second number of a row is stored as a single byte. An empty log means the parser
// must print nothing.
struct wlc_case {
	std::string name;
	which parser;
	std::string value;                  // property value in .dts form; empty: no property
	int rc;                             // what the parser returns
	std::vector<std::vector<int>> rows; // records written, from the first on
	std::vector<std::string> log;
};

// Lets GoogleTest print a failing case by its name instead of dumping the bytes of the struct.
std::ostream &operator<<(std::ostream &o, const wlc_case &c)
{
	return o << c.name;
}

const char *property_of(which w)
{
	return w == temp ? "rx_temp_para" : w == time_steps ? "rx_time_para" : "rx_mode_cfg_para";
}

// Room in records, not strings: 3 temperature records of 4 numbers hold 12 strings, 7 time records
// of 2 hold 14.
size_t records_of(which w)
{
	return w == temp ? 3 : w == time_steps ? 7 : 10;
}

size_t record_size(which w)
{
	return w == temp ? 16 : 8;
}

// Leaves out the closing semicolon, which the test adds. numbers(100, 14, 7) lists 100, 107 and so
// on up to 191.
std::string numbers(int from, int n, int step = 1)
{
	std::vector<std::string> s;
	for (int i = 0; i < n; i++)
		s.push_back(std::to_string(from + i * step));
	return " = " + dts_strings(s);
}

// The records that numbers() with the same from and step should produce: rows_of(100, 7, 2, 7) has
// { 100, 107 } first and { 114, 121 } next.
std::vector<std::vector<int>> rows_of(int from, int rows, int cols, int step = 1)
{
	std::vector<std::vector<int>> r(rows);
	for (int i = 0; i < rows; i++)
		for (int c = 0; c < cols; c++)
			r[i].push_back(from + (i * cols + c) * step);
	return r;
}

// The whole log line is compared, so the function name must keep this spelling. room counts
// strings, as count does.
std::string refused(const char *property, int count, int room)
{
	return "<3>[E/wireless_adsp_wlc] tarvel_read_count_strings: " + std::string(property) + " holds " +
	       std::to_string(count) + " strings, more than " + std::to_string(room);
}

std::vector<wlc_case> wlc_cases()
{
	// Full rows before a bad number are kept: "x7" is the seventh string, so the first row of four
	// stays and the result is 1. A list with too many strings is refused whole, with 0 and no row
	// written. The lowest int is spelled -2147483647 - 1 because 2147483648 alone doesn't fit an
	// int.
	return {
		{ "TempFull", temp, numbers(-5, 12), 3, rows_of(-5, 3, 4), {} },
		{ "TempOneRow", temp, " = \"0\", \"400\", \"1300\", \"380\"", 1, { { 0, 400, 1300, 380 } }, {} },
		{ "TempIncompleteLastRowIgnored", temp, numbers(1, 7), 1, rows_of(1, 1, 4), {} },
		{ "TempTooManyRows", temp, numbers(1, 16), 0, {}, { refused("rx_temp_para", 16, 12) } },
		{ "TempBadNumberEndsTheTable", temp,
		  " = \"1\", \"2\", \"3\", \"4\", \"5\", \"6\", \"x7\", \"8\", \"9\", \"10\", \"11\", \"12\"", 1,
		  rows_of(1, 1, 4), {} },
		{ "TempNumberOutOfIntRange", temp, " = \"1\", \"2\", \"3\", \"2147483648\"", 0, {}, {} },
		{ "TempNumberPast64Bits", temp, " = \"1\", \"2\", \"3\", \"18446744073709551616\"", 0, {},
		  {} },
		{ "TempSignsAndNewline", temp, " = \"+1\", \"-2\", \"3\\n\", \"-2147483648\"", 1,
		  { { 1, -2, 3, -2147483647 - 1 } }, {} },
		{ "TempHexIsNotDecimal", temp, " = \"0x10\", \"2\", \"3\", \"4\"", 0, {}, {} },
		{ "TempMissing", temp, "", 0, {}, {} },
		{ "TempEmpty", temp, " ", 0, {}, {} },
		{ "TempUnterminated", temp, " = [31 00 32]", -84, {}, {} },
		{ "TimeFull", time_steps, numbers(100, 14, 7), 7, rows_of(100, 7, 2, 7), {} },
		{ "TimeThreeRows", time_steps, numbers(0, 6), 3, rows_of(0, 3, 2), {} },
		{ "TimeTooManyRows", time_steps, numbers(0, 16), 0, {}, { refused("rx_time_para", 16, 14) } },
		{ "TimeBadNumberInFourthRow", time_steps,
		  " = \"0\", \"1\", \"2\", \"3\", \"4\", \"5\", \"6\", \"\", \"8\", \"9\"", 3, rows_of(0, 3, 2), {} },
		{ "ModeFull", mode, numbers(200, 20), 10,
		  { { 200, 201 }, { 202, 203 }, { 204, 205 }, { 206, 207 }, { 208, 209 },
		    { 210, 211 }, { 212, 213 }, { 214, 215 }, { 216, 217 }, { 218, 219 } }, {} },
		{ "ModeAskBytesAtTheLimits", mode, " = \"5000\", \"0\", \"-9000\", \"255\"", 2,
		  { { 5000, 0 }, { -9000, 255 } }, {} },
		{ "ModeAskAbove255EndsTheTable", mode, " = \"5000\", \"1\", \"9000\", \"256\", \"12000\", \"2\"", 1,
		  { { 5000, 1 } }, {} },
		{ "ModeNegativeAskEndsTheTable", mode, " = \"5000\", \"-1\", \"9000\", \"2\"", 0, {}, {} },
		{ "ModeTooManyRows", mode, numbers(0, 22), 0, {}, { refused("rx_mode_cfg_para", 22, 20) } },
	};
}

class SharedParser : public ::testing::TestWithParam<wlc_case> {};

// Runs the parser on records placed inside a guard area full of 0xcc bytes.
TEST_P(SharedParser, WritesItsRowsAndNothingElse)
{
	const wlc_case &c = GetParam();
	std::string props;
	// An empty value leaves the property out, while a single space gives a property that is
	// present with no data; TempMissing and TempEmpty differ only in this.
	if (!c.value.empty())
		props = std::string(property_of(c.parser)) + c.value + ";";
	dt_blob blob = compile_dts_text(chip_source(props));
	device_node np{ blob.data.data(), dt_choose_node(blob, "").offset };

	const size_t guard = 64, rs = record_size(c.parser), n = records_of(c.parser);
	// One size serves the three parsers: the largest record, 16 bytes, times the largest count,
	// 10, with a guard on both sides. The alignment and the 64-byte guard keep the first record on
	// a 16-byte boundary for the casts below.
	alignas(16) unsigned char area[guard + 16 * 10 + guard];
	// A non-zero fill also shows a stray write of zeros.
	memset(area, 0xcc, sizeof(area));
	void *first = area + guard;

	std::vector<std::string> log;
	// The lambda captures nothing and reaches the log through ctx, so the sink must be reset
	// before log goes out of scope.
	host_set_printk_sink(
		[](void *ctx, int level, const std::string &text) {
			static_cast<std::vector<std::string> *>(ctx)->push_back(host_log_line(level, text));
		},
		&log);
	int rc = c.parser == temp       ? adsp_wlc_parse_rx_temp_para(&np, (wlc_temp_para *)first)
		 : c.parser == time_steps ? adsp_wlc_parse_rx_time_para(&np, (wlc_time_para *)first)
					  : adsp_wlc_parse_rx_mode_cfg_para(&np, (wlc_mode_cfg_para *)first);
	host_set_printk_sink(nullptr, nullptr);
	EXPECT_EQ(rc, c.rc);
	EXPECT_EQ(log, c.log) << join_lines(log);

	// What the area should hold: 0xcc everywhere but the written fields.
	bytes expected(area, area + sizeof(area));
	// The constructor only gave the right length; area already holds the parser's output, so each
	// byte is set back to the fill.
	std::fill(expected.begin(), expected.end(), 0xcc);
	// Stops a case with more rows than records, which would otherwise make writes into the guard
	// look expected.
	ASSERT_LE(c.rows.size(), n);
	for (size_t r = 0; r < c.rows.size(); r++) {
		size_t at = guard + r * rs;
		if (c.parser == mode) {
			put_le32(expected, at, (uint32_t)c.rows[r][0]);
			// Only byte 4 of the record changes. Bytes 5 to 7 keep 0xcc, so a parser that stored a
			// whole word here would fail.
			expected[at + 4] = (unsigned char)c.rows[r][1];
		} else {
			for (size_t f = 0; f < c.rows[r].size(); f++)
				put_le32(expected, at + 4 * f, (uint32_t)c.rows[r][f]);
		}
	}
	for (size_t i = 0; i < sizeof(area); i++) {
		if (area[i] == expected[i])
			continue;
		// Signed, so a byte in the front guard gets a negative distance: i = 60 gives -4 and is
		// reported as record -1.
		long rel = (long)i - (long)guard;
		ADD_FAILURE() << property_of(c.parser) << ": byte " << rel << " from the first record (record "
			      << (rel >= 0 ? rel / (long)rs : -1) << ", byte " << (rel >= 0 ? rel % (long)rs : rel)
			      << "): expected 0x" << std::hex << (int)expected[i] << ", actual 0x" << (int)area[i];
	}
}

// The case names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Tables, SharedParser, ::testing::ValuesIn(wlc_cases()),
			 [](const auto &info) { return info.param.name; });

// Goes through the whole parse instead of calling one parser, so it also checks that each table
// gets the right address in the block.
TEST(SharedParser, TablesOfTheExampleLandInTheirRegionsOfTheBlock)
{
	chip_parse p = parse_chip(R"(
		rx_temp_para = "0", "400", "1300", "380", "400", "450", "800", "430", "450", "600", "300", "420";
		rx_time_para = "0", "1300", "1800", "1100";
		rx_mode_cfg_para = "5000", "1", "9000", "2";
	)");
	ASSERT_EQ(p.r.rc, 0);
	bytes expected = default_block();
	const int temp_values[] = { 0, 400, 1300, 380, 400, 450, 800, 430, 450, 600, 300, 420 };
	for (size_t i = 0; i < 12; i++)
		put_le32(expected, 212 + 4 * i, (uint32_t)temp_values[i]);
	// Two of the seven time records are given, so bytes 276 to 315 must keep their defaults.
	put_le32(expected, 260, 0);
	put_le32(expected, 264, 1300);
	put_le32(expected, 268, 1800);
	put_le32(expected, 272, 1100);
	put_le32(expected, 1016, 5000);
	// The second mode number is one byte; 1021 to 1023 stay as in the default block, and the next
	// record starts at 1024.
	expected[1020] = 1;
	put_le32(expected, 1024, 9000);
	expected[1028] = 2;
	EXPECT_TRUE(blocks_equal(expected, p.r.block));
}
} // namespace
