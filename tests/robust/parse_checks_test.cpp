// The fuzz targets find faults only through their checks, so the checks themselves
// are tried here: a real parse of the example passes them, and each planted fault
// in its block or log makes them trap with a message naming the field and offset.
#include "fuzz/parse_checks.h"
#include "robust_support.h"

#include <gtest/gtest.h>

namespace {
// Holds one real parse of the example board, its block and its log, which the tests feed to
// check_block and check_log. The intact pair must pass. Each table row then damages a copy in one
// way, and the check must end the process with a message matching the row's text, which is why
// those tests are death tests. The patterns that log lines are matched against are tried on their
// own at the end.
struct example_parse {
	std::vector<unsigned char> block;
	std::vector<std::string> log;
};

// Parsed on first use and shared from then on, so tests must copy the block or log before changing
// it. The block is copied out by kept_block before kfree releases the parse's memory.
const example_parse &example()
{
	static const example_parse e = [] {
		dt_blob blob = example_blob();
		parse_result p = parse_direct(blob, dt_choose_node(blob, "").offset, mask_left_alone());
		example_parse r{ kept_block(p), p.log };
		kfree(p.para);
		return r;
	}();
	return e;
}

TEST(parse_checks, accept_a_real_parse)
{
	const example_parse &e = example();
	ASSERT_EQ(e.block.size(), layout_block_size());
	// There is nothing to expect here: a check that finds a fault ends the process, so simply
	// returning is the pass.
	check_block(e.block.data(), e.block.size());
	check_log(e.log, e.block.data());
}

// One byte to overwrite in the example's block. The message is a regular expression, so literal
// parentheses in it are escaped.
struct block_fault {
	const char *name;
	size_t offset;
	unsigned char value;
	const char *message; // what the check must say
};

void PrintTo(const block_fault &f, std::ostream *os)
{
	*os << f.name;
}

// Offsets are written as start plus position: groups begin at 596 and take 24 bytes, so byte 5 of
// group 1 is 596 + 24 + 5 = 625. RX FOD sets begin at 316 and take 31 bytes, so the index of set 2
// is at 316 + 62 = 378, where 5 is planted.
const block_fault block_faults[] = {
	{ "rx_ldo_cfg_12v_written", 20, 1, "rx_ldo_cfg_12v at offset 20" },
	{ "gap_595_written", 595, 0x80, "gap before multi_tx_config at offset 595" },
	{ "gap_1103_written", 1103, 7, "gap after dummy_config at offset 1103" },
	{ "reserved_of_group_1", 596 + 24 + 5, 1, "multi_tx_config.reserved at offset 625" },
	{ "rx_fod_index_not_its_position", 316 + 31 * 2, 5, "rx_fod_data_config.index at offset 378" },
	{ "group_word_beyond_set_8", 596 + 8 + 4, 9, "multi_tx_config.rx_fod \\(a set index 0..8\\) at offset 608" },
	{ "group_version_refused", 596 + 24 * 2, 0x65, "tx_version .*at offset 644: expected 34918" },
	{ "group_after_the_last", 596 + 24 * 6, 0x66, "tx_version after the last group at offset 740" },
};

class parse_checks_block : public ::testing::TestWithParam<block_fault> {};

TEST_P(parse_checks_block, trap_on_a_planted_fault)
{
	// In this style the child starts the test program afresh and runs just this test up to the
	// death statement, instead of going on from a bare fork, which is unreliable once threads
	// exist.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	const block_fault &f = GetParam();
	std::vector<unsigned char> block = example().block;
	block[f.offset] = f.value;
	// One byte is not enough for this case: group 5, bytes 716 to 739, is cleared so that the
	// version planted at 740 follows an empty group.
	if (std::string(f.name) == "group_after_the_last") {
		block[f.offset + 1] = 0x88; // 0x8866, a good version, but after an empty group
		for (size_t i = 596 + 24 * 5; i < 596 + 24 * 6; i++)
			block[i] = 0;
	}
	if (std::string(f.name) == "group_version_refused")
		block[f.offset + 1] = 0x88; // 0x8865
	EXPECT_DEATH(check_block(block.data(), block.size()), f.message);
}

INSTANTIATE_TEST_SUITE_P(faults, parse_checks_block, ::testing::ValuesIn(block_faults),
			 [](const ::testing::TestParamInfo<block_fault> &i) { return i.param.name; });

// One edit to a copy of the example's log, made in place by plant, and the regular expression that
// the check's message must match.
struct log_fault {
	const char *name;
	void (*plant)(std::vector<std::string> &log);
	const char *message;
};

void PrintTo(const log_fault &f, std::ostream *os)
{
	*os << f.name;
}

// The edits rely on the log's order: the entry line first, the size line last, and the sixteen TX
// FOD lines just before it. So end() - 2 is the TX FOD line numbered 15.
const log_fault log_faults[] = {
	{ "foreign_line",
	  [](std::vector<std::string> &l) { l.insert(l.begin() + 2, "<6>[I/wireless_qv7042_dts] hello"); },
	  "not a line of the module" },
	{ "error_body_at_info_level",
	  [](std::vector<std::string> &l) {
		  // The text belongs to an error line but carries the info prefix, so level and body have
		  // to be checked as a pair.
		  l.insert(l.begin() + 2, "<6>[I/wireless_qv7042_dts] invalid index of RX_FOD_5V_5V");
	  },
	  "not a line of the module" },
	{ "entry_line_missing", [](std::vector<std::string> &l) { l.erase(l.begin()); },
	  "the first line is not the entry line" },
	{ "size_line_missing", [](std::vector<std::string> &l) { l.pop_back(); },
	  "the last line is not the size line" },
	{ "tx_fod_line_missing", [](std::vector<std::string> &l) { l.erase(l.end() - 2); },
	  "fewer than sixteen TX FOD lines" },
	{ "tx_fod_byte_misshown",
	  [](std::vector<std::string> &l) {
		  // The value 0x100 does not fit in one byte, so it differs from whatever the block holds
		  // at offset 79.
		  l[l.size() - 2] = "<6>[I/wireless_qv7042_dts] qv7042_parse_tx_fod_para: 15 = 0x100";
	  },
	  "tx_fod_th shown in its log line at offset 79" },
	{ "summary_version_misshown",
	  [](std::vector<std::string> &l) {
		  for (std::string &line : l)
			  if (line.find("para_group:0x8866,") != std::string::npos) {
				  line.replace(line.find("0x8866"), 6, "0x8867");
				  // Stopping at the first summary line damages group 0 only, which is why the
				  // message names offset 596.
				  return;
			  }
	  },
	  "tx_version shown in the summary at offset 596" },
	{ "name_longer_than_a_slot",
	  [](std::vector<std::string> &l) {
		  for (std::string &line : l)
			  if (line.find("para_group:0x8866,") != std::string::npos) {
				  // The name must occur in this line, since replace throws when find gives npos.
				  // The new name has 33 characters, more than the 29 that a %S accepts.
				  line.replace(line.find("rx_fod_5v_5v_common"), 19,
					       "rx_fod_5v_5v_common_and_then_some");
				  return;
			  }
	  },
	  "a malformed group summary" },
};

class parse_checks_log : public ::testing::TestWithParam<log_fault> {};

TEST_P(parse_checks_log, trap_on_a_planted_fault)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	std::vector<std::string> log = example().log;
	GetParam().plant(log);
	// The block stays intact, so a mismatch can come only from the edited log.
	EXPECT_DEATH(check_log(log, example().block.data()), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(faults, parse_checks_log, ::testing::ValuesIn(log_faults),
			 [](const ::testing::TestParamInfo<log_fault> &i) { return i.param.name; });

TEST(parse_checks, body_patterns)
{
	// A %d takes a sign but needs a digit after it, and the pattern must cover the whole text.
	EXPECT_TRUE(log_body_matches("a=%d", "a=-12"));
	EXPECT_FALSE(log_body_matches("a=%d", "a=-"));
	EXPECT_FALSE(log_body_matches("a=%d", "a=12x"));
	// Two %S match four names separated by commas, so a %S may itself contain a comma and a space.
	EXPECT_TRUE(log_body_matches("0x%x, %S, %S", "0x8866, a, b, c, d"));
	EXPECT_FALSE(log_body_matches("0x%x", "0x8866A"));
	// The limit of a %S from both sides: 30 characters are refused, 29 are accepted.
	EXPECT_FALSE(log_body_matches("%S.", "012345678901234567890123456789."));
	EXPECT_TRUE(log_body_matches("%S.", "01234567890123456789012345678."));
}
} // namespace
