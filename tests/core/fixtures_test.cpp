// The small .dts fixtures, which the kernel harness also parses: each one's
// group-step lines and the block words it is about.
#include "support.h"

namespace {
// Parses whole fixture files and checks two things in each result: the log lines written by the
// group step, and chosen 32-bit little-endian words of the block. fixture_cases() holds the
// expectations and the parameterised Fixture test applies them. The file with fifteen groups has
// its own test, which computes the expected versions instead of listing them.
struct word_check {
	size_t offset;
	uint32_t value;
};

struct fixture_case {
	const char *file;
	std::vector<std::string> step_lines; // between the entry line and the TX FOD lines
	std::vector<word_check> words;
};

std::ostream &operator<<(std::ostream &o, const fixture_case &c)
{
	return o << c.file;
}

std::string group_info(const std::string &body)
{
	return tag_info("qv7042_parse_rx_fod_para_group" + body);
}

// Forty characters long; the summary line is expected to show just the first 29, as the substr()
// below does.
const std::string forty = "rx_fod_5v_5v_common_and_twenty_one_mores";

// Group a starts at 596 + 24 * a with its version, and its four set indexes follow from + 8. So
// 620 is the second group's version, 632 (620 + 8 + 4) its second index, and 716 the version of a
// sixth group, zero when there are five.
std::vector<fixture_case> fixture_cases()
{
	return {
		{ "version_texts.dts",
		  { group_info(": array_len=25"),
		    group_info(":0x8866, rx_fod_5v_5v_common, rx_fod_9v_5v_common, rx_fod_15v_9v_common, rx_fod_20v_15v_common"),
		    group_info(":0x8867, rx_fod_5v_5v_common, rx_fod_9v_5v_tq57n, rx_fod_15v_9v_tq57n, rx_fod_20v_15v_tq57n"),
		    group_info(":0x8868, rx_fod_5v_5v_common, rx_fod_9v_5v_rz19k, rx_fod_15v_9v_common, rx_fod_20v_15v_ve741"),
		    group_info(":0x8869, rx_fod_5v_5v_common, rx_fod_9v_5v_common, rx_fod_15v_9v_common, rx_fod_20v_15v_ve741"),
		    group_info(":0x7fffffff, rx_fod_5v_5v_common, rx_fod_9v_5v_common, rx_fod_15v_9v_common, rx_fod_20v_15v_common") },
		  { { 596, 0x8866 }, { 620, 0x8867 }, { 632, 2 }, { 636, 5 }, { 644, 0x8868 }, { 656, 3 }, { 668, 0x8869 },
		    { 692, 0x7fffffff }, { 716, 0 } } },
		{ "version_out_of_range.dts", { group_info(": array_len=10") },
		  { { 596, 0x8866 }, { 608, 1 }, { 620, 0 }, { 632, 0 }, { 0, 0x04030201 } } },
		{ "long_names.dts",
		  { group_info(": array_len=5"), tag_err("invalid index of RX_FOD_5V_5V"),
		    tag_err("invalid index of RX_FOD_9V_5V"),
		    group_info(":0x9000, " + forty.substr(0, 29) +
			       ", rx_fod_9v_5v_tq57n_and_eleven, rx_fod_15v, rx_fod_20v_15v_ve741") },
		  { { 596, 0x9000 }, { 604, 0 }, { 608, 0 }, { 612, 4 }, { 616, 7 } } },
		{ "odd_lengths.dts", { group_info(": array_len=-84") },
		  { { 316, 0x02010000 }, { 343, 0xff1c1b1a }, { 347, 0 }, { 378, 0 }, { 596, 0 } } },
		{ "log_order.dts",
		  { group_info(": array_len=10"), tag_err("invalid index of RX_FOD_15V_9V"),
		    group_info(":0x8866, rx_fod_5v_5v_common, rx_fod_9v_5v_tq57n, rx_fod_15v_9v_common, rx_fod_20v_15v_ve741"),
		    group_info(":0x9c40, rx_fod_5v_5v_common, rx_fod_9v_5v, rx_fod_15v_9v_typo, rx_fod_20v_15v_tq57n") },
		  { { 620, 0x9c40 }, { 628, 0 }, { 632, 1 }, { 636, 0 }, { 640, 8 } } },
	};
}

class Fixture : public ::testing::TestWithParam<fixture_case> {};

TEST_P(Fixture, GroupLinesAndWords)
{
	const fixture_case &c = GetParam();
	chip_parse p = parse_fixture(c.file);
	ASSERT_EQ(p.r.rc, 0);
	// One entry line, sixteen TX FOD lines and the size line make 18. With fewer, the range from
	// begin() + 1 to end() - 17 below would be invalid, so the test must stop here.
	ASSERT_GE(p.r.log.size(), 18u) << join_lines(p.r.log);
	EXPECT_EQ(std::vector<std::string>(p.r.log.begin() + 1, p.r.log.end() - 17), c.step_lines)
		<< c.file << ":\n" << join_lines(p.r.log);
	for (const word_check &w : c.words)
		EXPECT_EQ(le32(p.r.block, w.offset), w.value)
			<< c.file << ": " << field_at(w.offset) << " at offset " << w.offset;
}

INSTANTIATE_TEST_SUITE_P(Files, Fixture, ::testing::ValuesIn(fixture_cases()), [](const auto &info) {
	// Drops the four characters of ".dts", since a dot is not allowed in a GoogleTest name.
	std::string n = info.param.file;
	return n.substr(0, n.size() - 4);
});

TEST(Fixture, FifteenGroupsGiveFifteenSummaryLines)
{
	chip_parse p = parse_fixture("fifteen_groups.dts");
	ASSERT_EQ(p.r.rc, 0);
	ASSERT_EQ(p.r.log.size(), 1u + 1 + 15 + 17) << join_lines(p.r.log);
	EXPECT_EQ(p.r.log[1], group_info(": array_len=75"));
	EXPECT_EQ(p.r.log[2], group_info(":0x8866, rx_fod_5v_5v_common, rx_fod_9v_5v_tq57n, "
					  "rx_fod_15v_9v_common, rx_fod_20v_15v_common"));
	for (size_t a = 0; a < 15; a++) {
		// The last group, a = 14, has version 0x9754 at 932 and ends at 956, where
		// rx_epp_cail_ploss begins.
		EXPECT_EQ(le32(p.r.block, 596 + 24 * a), 0x8866 + 0x111 * a) << "group " << a;
		// rfind() with position 0 is a starts-with test: the names in the line are not compared
		// here.
		EXPECT_EQ(p.r.log[2 + a].rfind(group_info(":0x"), 0), 0u) << p.r.log[2 + a];
	}
}
} // namespace
