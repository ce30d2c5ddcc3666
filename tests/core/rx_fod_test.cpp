// The RX FOD data table: sets are copied in index order with their index byte
// until the first one that cannot be read; later sets are not even asked for.
#include "support.h"

#include <algorithm>

namespace {
const char *const set_names[9] = {
	"rx_fod_5v_5v_common", "rx_fod_9v_5v_common", "rx_fod_9v_5v_tq57n",
	"rx_fod_9v_5v_rz19k", "rx_fod_15v_9v_common", "rx_fod_15v_9v_tq57n",
	"rx_fod_20v_15v_common", "rx_fod_20v_15v_ve741", "rx_fod_20v_15v_tq57n",
};

struct rx_fod_case {
	const char *name;
	const char *sets; // per set: '1' 30 bytes, '0' missing, 's' 29 bytes, 'l' 33 bytes, 'e' empty
	int written;      // entries 0 .. written-1 are written
};

std::ostream &operator<<(std::ostream &o, const rx_fod_case &c)
{
	return o << c.name;
}

const rx_fod_case rx_fod_cases[] = {
	{ "AllNine", "111111111", 9 },
	{ "FirstMissing", "011111111", 0 },
	{ "FourthMissing", "111011111", 3 },
	{ "LastMissing", "111111110", 8 },
	{ "NoneOfThem", "000000000", 0 },
	{ "OnlyTheFirst", "100000000", 1 },
	{ "ThirdTooShort", "11s111111", 2 },
	{ "SecondEmpty", "1e1111111", 1 },
	{ "LongerSetsGiveTheirFirstThirtyBytes", "lllllllll", 9 },
};

class RxFodTable : public ::testing::TestWithParam<rx_fod_case> {};

TEST_P(RxFodTable, WrittenEntriesAreAPrefix)
{
	const rx_fod_case &c = GetParam();
	std::string props;
	bytes data[9];
	for (int i = 0; i < 9; i++) {
		data[i] = pattern(33, 100 + (unsigned int)i);
		switch (c.sets[i]) {
		case '1':
			props += std::string(set_names[i]) + " = " + dts_bytes(bytes(data[i].begin(), data[i].begin() + 30)) + ";\n";
			break;
		case 'l':
			props += std::string(set_names[i]) + " = " + dts_bytes(data[i]) + ";\n";
			break;
		case 's':
			props += std::string(set_names[i]) + " = " + dts_bytes(bytes(data[i].begin(), data[i].begin() + 29)) + ";\n";
			break;
		case 'e':
			props += std::string(set_names[i]) + ";\n";
			break;
		}
	}
	chip_parse p = parse_chip(props);
	ASSERT_EQ(p.r.rc, 0);

	bytes expected = default_block();
	for (int i = 0; i < c.written; i++) {
		expected[316 + 31 * (size_t)i] = (unsigned char)i;
		std::copy(data[i].begin(), data[i].begin() + 30, expected.begin() + 316 + 31 * i + 1);
	}
	EXPECT_TRUE(blocks_equal(expected, p.r.block));

	// The first set that fails ends the table: no later set is looked up.
	int last_asked = std::min(c.written, 8);
	for (int i = 0; i < 9; i++) {
		long n = std::count(p.looked_up.begin(), p.looked_up.end(), set_names[i]);
		EXPECT_EQ(n, i <= last_asked ? 1 : 0) << set_names[i] << " looked up " << n << " times";
	}
	// The table logs nothing: the whole log is the entry, array_len, TX FOD and size lines.
	EXPECT_EQ(p.r.log.size(), 19u) << join_lines(p.r.log);
}

INSTANTIATE_TEST_SUITE_P(Cases, RxFodTable, ::testing::ValuesIn(rx_fod_cases),
			 [](const auto &info) { return std::string(info.param.name); });

TEST(RxFodTable, ZeroAndFfBytesPassUnchanged)
{
	bytes zeros(30, 0x00), ffs(30, 0xff);
	chip_parse p = parse_chip("rx_fod_5v_5v_common = " + dts_bytes(ffs) +
				  "; rx_fod_9v_5v_common = " + dts_bytes(zeros) +
				  "; rx_fod_9v_5v_tq57n = " + dts_bytes(ffs) + ";");
	ASSERT_EQ(p.r.rc, 0);
	bytes expected = default_block();
	std::fill(expected.begin() + 317, expected.begin() + 347, 0xff);
	expected[347] = 1;
	expected[378] = 2;
	std::fill(expected.begin() + 379, expected.begin() + 409, 0xff);
	EXPECT_TRUE(blocks_equal(expected, p.r.block));
}
} // namespace
