// Byte-array properties: the LDO chain, dummy_config, the EPP arrays and
// tx_fod_th with its sixteen log lines.
#include "support.h"

#include <algorithm>

namespace {
// Parses small device-tree fragments and compares the whole resulting block with an expected one,
// so a stray byte fails a test as surely as a missing one. Expected blocks start from
// default_block() and have the test's bytes laid over them at fixed offsets. The LDO chain also
// counts property look-ups, because a skipped read does not show in the block, and the TX FOD
// tests compare log lines.
struct array_row {
	const char *property;
	size_t offset, len;
};

// Gives GoogleTest a readable text for the parameter; without it a failure would print the raw
// bytes of the struct.
std::ostream &operator<<(std::ostream &o, const array_row &a)
{
	return o << a.property;
}

// The 9v and sc arrays have no row because on their own they are not read; LdoChain covers them.
// The property doubles as the test-name suffix, so it must be unique and hold only letters, digits
// and underscores.
const array_row array_rows[] = {
	{ "rx_ldo_cfg_5v", 0, 8 },
	{ "tx_fod_th", 64, 16 },
	{ "rx_epp_cail_ploss", 956, 30 },
	{ "rx_epp_pt_ploss", 986, 30 },
	{ "dummy_config", 1096, 7 },
};

class ByteArray : public ::testing::TestWithParam<array_row> {};

// The expected block when the array's first len bytes of data were read.
bytes with_array(const array_row &a, const bytes &data)
{
	bytes b = default_block();
	// data must hold at least a.len bytes; what lies behind them is ignored, so the over-long
	// input can be passed as it is.
	std::copy(data.begin(), data.begin() + (long)a.len, b.begin() + (long)a.offset);
	return b;
}

TEST_P(ByteArray, ExactLengthIsCopiedInOrder)
{
	const array_row &a = GetParam();
	bytes data = pattern(a.len, (unsigned int)a.offset);
	chip_parse p = parse_chip(std::string(a.property) + " = " + dts_bytes(data) + ";");
	ASSERT_EQ(p.r.rc, 0);
	EXPECT_TRUE(blocks_equal(with_array(a, data), p.r.block));
}

TEST_P(ByteArray, LongerPropertyGivesItsFirstBytesAndNothingBeyond)
{
	const array_row &a = GetParam();
	bytes data = pattern(a.len + 5, (unsigned int)a.offset + 1);
	// The surplus gets its own value to make an overrun visible: for rx_epp_cail_ploss it would
	// put 0xee at 986 to 990, where the expected block still has its defaults.
	std::fill(data.begin() + (long)a.len, data.end(), 0xee);
	chip_parse p = parse_chip(std::string(a.property) + " = " + dts_bytes(data) + ";");
	ASSERT_EQ(p.r.rc, 0);
	EXPECT_TRUE(blocks_equal(with_array(a, data), p.r.block));
}

TEST_P(ByteArray, ShortOrEmptyPropertyLeavesTheFieldZero)
{
	const array_row &a = GetParam();
	// One byte too few, then no value at all: the empty text leaves just the name and a semicolon.
	// The filler 0x5a would show up if a short array were copied in part.
	for (const std::string &value : { " = " + dts_bytes(bytes(a.len - 1, 0x5a)), std::string() }) {
		chip_parse p = parse_chip(std::string(a.property) + value + ";");
		ASSERT_EQ(p.r.rc, 0);
		EXPECT_TRUE(blocks_equal(default_block(), p.r.block)) << a.property << value;
	}
}

INSTANTIATE_TEST_SUITE_P(AllArrays, ByteArray, ::testing::ValuesIn(array_rows),
			 [](const auto &info) { return std::string(info.param.property); });

TEST(DummyConfig, BytesFillTheSlotsInOrderAndTheGapStaysZero)
{
	chip_parse p = parse_chip("dummy_config = [01 02 03 04 05 06 07];");
	ASSERT_EQ(p.r.rc, 0);
	// Slot v holds v + 1, from 1 at 1096 to 7 at 1102, so neither a swap nor a shift can pass.
	for (size_t v = 0; v < 7; v++)
		EXPECT_EQ(p.r.block[1096 + v], v + 1) << "dummy_config slot " << v << " at " << 1096 + v;
	EXPECT_EQ(p.r.block[1103], 0) << "gap at 1103";
}

TEST(EppArrays, AreContiguousAndReadIndependently)
{
	bytes cail = pattern(30, 1), pt = pattern(30, 2);
	chip_parse both = parse_chip("rx_epp_cail_ploss = " + dts_bytes(cail) +
				     "; rx_epp_pt_ploss = " + dts_bytes(pt) + ";");
	ASSERT_EQ(both.r.rc, 0);
	bytes expected = default_block();
	std::copy(cail.begin(), cail.end(), expected.begin() + 956);
	std::copy(pt.begin(), pt.end(), expected.begin() + 986);
	EXPECT_TRUE(blocks_equal(expected, both.r.block));
	// 956 + 29 = 985 ends the first array and 986 starts the second; the block comparison covers
	// both, but these two name the boundary in a failure.
	EXPECT_EQ(both.r.block[985], cail[29]) << "last byte of rx_epp_cail_ploss";
	EXPECT_EQ(both.r.block[986], pt[0]) << "first byte of rx_epp_pt_ploss";

	// The second is read whatever the first gave.
	chip_parse second_only = parse_chip("rx_epp_pt_ploss = " + dts_bytes(pt) + ";");
	expected = default_block();
	std::copy(pt.begin(), pt.end(), expected.begin() + 986);
	EXPECT_TRUE(blocks_equal(expected, second_only.r.block));
}

// The LDO chain: 9v is read only after 5v was, sc only after both.
struct ldo_case {
	const char *name;
	const char *props; // 5v, 9v, sc: '1' present, '0' missing, 's' seven bytes only
	// Whether the property is looked up at all, even if it then yields nothing: in ScMissing sc is
	// read but not filled. 5v needs no flag, as it is looked up in each case.
	bool read_9v, read_sc;
	bool filled_5v, filled_9v, filled_sc;
};

std::ostream &operator<<(std::ostream &o, const ldo_case &c)
{
	return o << c.name;
}

const ldo_case ldo_cases[] = {
	{ "AllPresent", "111", true, true, true, true, true },
	{ "FiveMissingNothingElseRead", "011", false, false, false, false, false },
	{ "FiveShortNothingElseRead", "s11", false, false, false, false, false },
	{ "NineMissingScNotRead", "101", true, false, true, false, false },
	{ "NineShortScNotRead", "1s1", true, false, true, false, false },
	{ "ScMissing", "110", true, true, true, true, false },
	{ "OnlyFive", "100", true, false, true, false, false },
	{ "OnlySc", "001", false, false, false, false, false },
	{ "NoneOfThem", "000", false, false, false, false, false },
};

class LdoChain : public ::testing::TestWithParam<ldo_case> {};

TEST_P(LdoChain, EachArrayIsReadOnlyAfterTheOneBefore)
{
	const ldo_case &c = GetParam();
	const char *const names[] = { "rx_ldo_cfg_5v", "rx_ldo_cfg_9v", "rx_ldo_cfg_sc" };
	const size_t offsets[] = { 0, 8, 24 };
	std::string props;
	bytes data[3];
	for (int i = 0; i < 3; i++) {
		data[i] = pattern(8, 40 + (unsigned int)i);
		if (c.props[i] == '1')
			props += std::string(names[i]) + " = " + dts_bytes(data[i]) + ";\n";
		else if (c.props[i] == 's')
			props += std::string(names[i]) + " = " + dts_bytes(bytes(7, 0x77)) + ";\n";
	}
	chip_parse p = parse_chip(props);
	ASSERT_EQ(p.r.rc, 0);

	// Counts instead of just finding, so that a repeated look-up fails too.
	auto asked = [&](const char *n) {
		return std::count(p.looked_up.begin(), p.looked_up.end(), n);
	};
	EXPECT_EQ(asked(names[0]), 1) << names[0];
	EXPECT_EQ(asked(names[1]), c.read_9v ? 1 : 0) << names[1];
	EXPECT_EQ(asked(names[2]), c.read_sc ? 1 : 0) << names[2];

	bytes expected = default_block();
	const bool filled[] = { c.filled_5v, c.filled_9v, c.filled_sc };
	for (int i = 0; i < 3; i++)
		if (filled[i])
			std::copy(data[i].begin(), data[i].end(), expected.begin() + (long)offsets[i]);
	// rx_ldo_cfg_12v (16..23) is in none of the cases' expectations: always 0.
	EXPECT_TRUE(blocks_equal(expected, p.r.block));
}

INSTANTIATE_TEST_SUITE_P(Cases, LdoChain, ::testing::ValuesIn(ldo_cases),
			 [](const auto &info) { return std::string(info.param.name); });

// The sixteen TX FOD lines show the bytes the block holds, read or not.
std::vector<std::string> tx_fod_lines(const parse_result &r)
{
	std::vector<std::string> out;
	for (const std::string &l : r.log)
		if (l.find("qv7042_parse_tx_fod_para:") != std::string::npos)
			out.push_back(l);
	return out;
}

TEST(TxFodTh, SixteenLinesInHexWithoutLeadingZeros)
{
	// Mixes zero, single-digit values and bytes from 0x80 up, which would print as longer numbers
	// if they were sign-extended.
	bytes th = { 0x74, 0x00, 0x05, 0xff, 0x10, 0x0f, 0xa0, 0x01,
		     0x80, 0x7f, 0xee, 0x02, 0x30, 0x09, 0xd0, 0x83 };
	chip_parse p = parse_chip("tx_fod_th = " + dts_bytes(th) + ";");
	ASSERT_EQ(p.r.rc, 0);
	std::vector<std::string> expected = tx_fod_and_size_lines(th);
	// The helper's last line is the size line, which tx_fod_lines() does not pick out of the log.
	expected.pop_back();
	EXPECT_EQ(tx_fod_lines(p.r), expected) << join_lines(p.r.log);
	// Two lines written out in full, so that the format does not rest on the helper alone.
	EXPECT_EQ(expected[3], tag_info("qv7042_parse_tx_fod_para: 3 = 0xff"));
	EXPECT_EQ(expected[2], tag_info("qv7042_parse_tx_fod_para: 2 = 0x5"));
}

TEST(TxFodTh, UnreadablePropertyStillGivesSixteenLinesOfWhatTheBlockHolds)
{
	for (const char *props : { "", "tx_fod_th = [01 02 03];", "tx_fod_th;" }) {
		chip_parse p = parse_chip(props);
		ASSERT_EQ(p.r.rc, 0);
		std::vector<std::string> expected = tx_fod_and_size_lines(bytes(16, 0));
		expected.pop_back();
		EXPECT_EQ(tx_fod_lines(p.r), expected) << "node: " << props << "\n" << join_lines(p.r.log);
	}
}
} // namespace
