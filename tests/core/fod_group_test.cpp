// "fod_para_group": versions in hexadecimal, set names matched as prefixes,
// counts, early ends, and the summary lines.
#include "support.h"

#include <algorithm>
#include <cstdio>

namespace {
// Builds values for fod_para_group, parses them beside a fixed set of LDO arrays, and compares the
// block, the log and the number of look-ups. A list is taken in fives: a version, then four set
// names, each stored as its index in this table, so the order here is part of the expectation.
// Three case tables all end in run_case(): one varies the shape of the list, one the version text
// and one a single set name. The last two change one string of a copy of first_row, so that
// nothing else can cause a difference.
const char *const set_names[9] = {
	"rx_fod_5v_5v_common", "rx_fod_9v_5v_common", "rx_fod_9v_5v_tq57n",
	"rx_fod_9v_5v_rz19k", "rx_fod_15v_9v_common", "rx_fod_15v_9v_tq57n",
	"rx_fod_20v_15v_common", "rx_fod_20v_15v_ve741", "rx_fod_20v_15v_tq57n",
};

// The LDO arrays ride along in every case: they are read after the group
// step, however it ended.
const bytes ldo_5v = pattern(8, 1), ldo_9v = pattern(8, 2), ldo_sc = pattern(8, 3);

// All three arrays are present at full length, so the chain from 5v to sc runs to its end. Their
// bytes in the block then show that parsing went on after the group step.
std::string ldo_props()
{
	return "rx_ldo_cfg_5v = " + dts_bytes(ldo_5v) + "; rx_ldo_cfg_9v = " + dts_bytes(ldo_9v) +
	       "; rx_ldo_cfg_sc = " + dts_bytes(ldo_sc) + ";\n";
}

// One group as the block should hold it. w has the set indexes in list order: 5V_5V, 9V_5V,
// 15V_9V, 20V_15V. The word between version and indexes has no member here and is expected to keep
// its default.
struct group_words {
	uint32_t version, w[4];
};

// n is the result of counting the strings, so it can also be a negative error code; the line is
// expected at the same log level either way.
std::string array_len(int n)
{
	return tag_info("qv7042_parse_rx_fod_para_group: array_len=" + std::to_string(n));
}

// The version is printed in hexadecimal without padding, as in 0x8866. The names are the texts
// given in the property, not those of the sets they selected, which matters for prefixes and
// unmatched names.
std::string summary(uint32_t version, const std::string &a, const std::string &b,
		    const std::string &c, const std::string &d)
{
	char v[16];
	snprintf(v, sizeof(v), "0x%x", version);
	return tag_info("qv7042_parse_rx_fod_para_group:" + std::string(v) + ", " + a + ", " + b +
			", " + c + ", " + d);
}

struct group_case {
	std::string name;
	// Goes between the property name and the semicolon, so it brings its own equals sign. A single
	// blank gives a property without a value, which is a different case from no property at all.
	std::string value;                 // the property's value in .dts form; empty: no property
	std::vector<group_words> groups;   // groups from 0 on; the rest stay zero
	std::vector<std::string> lines;    // the log lines of the step, in order
	// Includes the string that ended the step: a bad second version makes it 6, five for the first
	// group and one for the version itself.
	int fetched;                       // strings fetched, each once, before the step ended
};

std::ostream &operator<<(std::ostream &o, const group_case &c)
{
	return o << c.name;
}

// The expected block: defaults, the LDO arrays, and the given groups.
bytes expected_block(const std::vector<group_words> &groups)
{
	bytes b = default_block();
	std::copy(ldo_5v.begin(), ldo_5v.end(), b.begin());
	std::copy(ldo_9v.begin(), ldo_9v.end(), b.begin() + 8);
	std::copy(ldo_sc.begin(), ldo_sc.end(), b.begin() + 24);
	for (size_t a = 0; a < groups.size(); a++) {
		put_le32(b, 596 + 24 * a, groups[a].version);
		// The indexes start 8 bytes into the group: for a = 1 and w = 1 the offset is 596 + 24 + 8
		// + 4 = 632.
		for (size_t w = 0; w < 4; w++)
			put_le32(b, 596 + 24 * a + 8 + 4 * w, groups[a].w[w]);
	}
	return b;
}

// The log of the step alone: what lies between the entry line and the
// sixteen TX FOD lines with the size line.
std::vector<std::string> step_lines(const parse_result &r)
{
	// A short log would make the range below invalid; returning its text instead lets the caller's
	// comparison fail and show it.
	if (r.log.size() < 18)
		return { "log too short:\n" + join_lines(r.log) };
	return std::vector<std::string>(r.log.begin() + 1, r.log.end() - 17);
}

// Checks one value of the property from end to end. An ASSERT that fails leaves just this
// function, so callers keep it as their last statement.
void run_case(const std::string &value, const std::vector<group_words> &groups,
	      const std::vector<std::string> &lines, int fetched)
{
	std::string props = ldo_props();
	if (!value.empty())
		props += "fod_para_group" + value + ";\n";
	chip_parse p = parse_chip(props);
	ASSERT_EQ(p.r.rc, 0);
	EXPECT_TRUE(blocks_equal(expected_block(groups), p.r.block)) << "fod_para_group" << value;
	ASSERT_GE(p.r.log.size(), 18u) << join_lines(p.r.log);
	EXPECT_EQ(p.r.log.front(), tag_err("qv7042_adsp_parse_dts in"));
	// No case sets tx_fod_th, so the closing lines are expected to show sixteen zero bytes.
	EXPECT_EQ(std::vector<std::string>(p.r.log.end() - 17, p.r.log.end()),
		  tx_fod_and_size_lines(bytes(16, 0)));
	EXPECT_EQ(step_lines(p.r), lines) << "fod_para_group" << value << "\nlog:\n" << join_lines(p.r.log);
	// One look-up for the count, then one per string fetched: a step that
	// ended fetches nothing more.
	long lookups = std::count(p.looked_up.begin(), p.looked_up.end(), "fod_para_group");
	// FiveStrings gives 1 + 5 = 6 look-ups, a refused first version 1 + 1 = 2, and a missing
	// property just the one for the count.
	EXPECT_EQ(lookups, 1 + fetched) << "look-ups of fod_para_group" << value;
}

// A valid group that selects sets 0, 2, 4 and 7. It is not const and is shared by the tests, so
// copy it before changing a string.
std::vector<std::string> first_row = { "8866", "rx_fod_5v_5v_common", "rx_fod_9v_5v_tq57n",
				      "rx_fod_15v_9v_common", "rx_fod_20v_15v_ve741" };

// a is taken by value because b is appended to it; passing first_row therefore leaves the shared
// row unchanged.
std::string list(std::vector<std::string> a, const std::vector<std::string> &b = {})
{
	a.insert(a.end(), b.begin(), b.end());
	return " = " + dts_strings(a);
}

const std::string long_name = "rx_fod_5v_5v_common_and_twenty_one_more"; // 39 + 1 below
const std::string long_name_40 = long_name + "s";

// The test parameters, some written out and some generated. The name of each case becomes part of
// a test name, so it must be unique and purely alphanumeric.
std::vector<group_case> group_cases()
{
	// A group is stored string by string but summarised only once its fourth name is in:
	// ThreeStrings expects version 0x8866 and index 2 in the block, yet no summary line. A bad
	// version ends the step and keeps the groups before it, while an unmatched name costs an error
	// line and leaves index 0. The refused version is logged in decimal, so 8865 appears as 34917.
	// A count that fails is logged as a negative array_len and nothing is fetched.
	std::vector<group_case> cases = {
		{ "FiveStrings", list(first_row), { { 0x8866, { 0, 2, 4, 7 } } },
		  { array_len(5), summary(0x8866, "rx_fod_5v_5v_common", "rx_fod_9v_5v_tq57n",
					  "rx_fod_15v_9v_common", "rx_fod_20v_15v_ve741") }, 5 },
		{ "ThreeStrings", list({ "8866", "rx_fod_5v_5v_common", "rx_fod_9v_5v_tq57n" }),
		  { { 0x8866, { 0, 2, 0, 0 } } }, { array_len(3) }, 3 },
		{ "SevenStrings", list(first_row, { "8867", "rx_fod_9v_5v_rz19k" }),
		  { { 0x8866, { 0, 2, 4, 7 } }, { 0x8867, { 3, 0, 0, 0 } } },
		  { array_len(7), summary(0x8866, "rx_fod_5v_5v_common", "rx_fod_9v_5v_tq57n",
					  "rx_fod_15v_9v_common", "rx_fod_20v_15v_ve741") }, 7 },
		{ "TwelveStringsLogOnlyWholeGroups",
		  list(first_row, { "8867", "rx_fod_9v_5v_common", "rx_fod_9v_5v_rz19k",
				   "rx_fod_15v_9v_tq57n", "rx_fod_20v_15v_tq57n", "9000",
				   "rx_fod_5v_5v_common" }),
		  { { 0x8866, { 0, 2, 4, 7 } }, { 0x8867, { 1, 3, 5, 8 } }, { 0x9000, { 0, 0, 0, 0 } } },
		  { array_len(12),
		    summary(0x8866, "rx_fod_5v_5v_common", "rx_fod_9v_5v_tq57n", "rx_fod_15v_9v_common",
			    "rx_fod_20v_15v_ve741"),
		    summary(0x8867, "rx_fod_9v_5v_common", "rx_fod_9v_5v_rz19k", "rx_fod_15v_9v_tq57n",
			    "rx_fod_20v_15v_tq57n") }, 12 },
		{ "SecondVersionRejected",
		  list(first_row, { "8865", "rx_fod_9v_5v_common", "rx_fod_9v_5v_rz19k",
				   "rx_fod_15v_9v_tq57n", "rx_fod_20v_15v_tq57n" }),
		  { { 0x8866, { 0, 2, 4, 7 } } }, { array_len(10), tag_err("invalid tx version=34917") }, 6 },
		{ "SecondVersionUnparsable",
		  list(first_row, { "88 67", "rx_fod_9v_5v_common", "rx_fod_9v_5v_rz19k",
				   "rx_fod_15v_9v_tq57n", "rx_fod_20v_15v_tq57n" }),
		  { { 0x8866, { 0, 2, 4, 7 } } }, { array_len(10) }, 6 },
		{ "UnmatchedNameKeepsZeroAndTheListGoesOn",
		  list({ "8866", "rx_fod_9v_5v_common", "rx_fod_9v_5v_common_x", "rx_fod_15v_9v_tq57n",
			 "rx_fod_20v_15v_tq57n", "8870", "rx_fod_9v_5v_rz19k", "rx_fod_9v_5v_tq57n",
			 "rx_fod_15v_9v_common", "rx_fod_20v_15v_ve741" }),
		  { { 0x8866, { 1, 0, 5, 8 } }, { 0x8870, { 3, 2, 4, 7 } } },
		  { array_len(10), tag_err("invalid index of RX_FOD_9V_5V"),
		    summary(0x8866, "rx_fod_9v_5v_common", "rx_fod_9v_5v_common_x", "rx_fod_15v_9v_tq57n",
			    "rx_fod_20v_15v_tq57n"),
		    summary(0x8870, "rx_fod_9v_5v_rz19k", "rx_fod_9v_5v_tq57n", "rx_fod_15v_9v_common",
			    "rx_fod_20v_15v_ve741") }, 10 },
		{ "EachColumnHasItsErrorLine",
		  list({ "8866", "RX_FOD_5V_5V_COMMON", "x", "rx_fod_15v_9v_common ",
			 "rx_fod_20v_15v_tq57nn" }),
		  { { 0x8866, { 0, 0, 0, 0 } } },
		  { array_len(5), tag_err("invalid index of RX_FOD_5V_5V"),
		    tag_err("invalid index of RX_FOD_9V_5V"), tag_err("invalid index of RX_FOD_15V_9V"),
		    tag_err("invalid index of RX_FOD_20V_15V"),
		    summary(0x8866, "RX_FOD_5V_5V_COMMON", "x", "rx_fod_15v_9v_common ",
			    "rx_fod_20v_15v_tq57nn") }, 5 },
		{ "FortyCharacterNameIsCutToTwentyNine",
		  list({ "8866", long_name_40, "rx_fod_9v_5v_tq57n", "rx_fod_15v_9v_common",
			 "rx_fod_20v_15v_ve741" }),
		  { { 0x8866, { 0, 2, 4, 7 } } },
		  { array_len(5), tag_err("invalid index of RX_FOD_5V_5V"),
		    summary(0x8866, long_name_40.substr(0, 29), "rx_fod_9v_5v_tq57n",
			    "rx_fod_15v_9v_common", "rx_fod_20v_15v_ve741") }, 5 },
		{ "EmptyNameSelectsTheFirstSet",
		  list({ "8866", "rx_fod_9v_5v_common", "rx_fod_9v_5v_tq57n", "", "rx_fod_20v_15v_ve741" }),
		  { { 0x8866, { 1, 2, 0, 7 } } },
		  { array_len(5), summary(0x8866, "rx_fod_9v_5v_common", "rx_fod_9v_5v_tq57n", "",
					  "rx_fod_20v_15v_ve741") }, 5 },
		{ "FirstVersionNegative", list({ "-1", "rx_fod_9v_5v_common" }), {},
		  { array_len(2), tag_err("invalid tx version=-1") }, 1 },
		{ "FirstVersionZero", list({ "0", "rx_fod_9v_5v_common" }), {},
		  { array_len(2), tag_err("invalid tx version=0") }, 1 },
		{ "OneString", list({ "8866" }), { { 0x8866, { 0, 0, 0, 0 } } }, { array_len(1) }, 1 },
		{ "Missing", "", {}, { array_len(-22) }, 0 },
		{ "Empty", " ", {}, { array_len(-61) }, 0 },
		{ "LastStringUnterminated", " = [38 38 36 36 00 72 78]", {}, { array_len(-84) }, 0 },
	};

	// Fifteen whole groups, each naming its sets in a different rotation.
	std::vector<std::string> all;
	std::vector<group_words> groups;
	std::vector<std::string> summaries;
	for (uint32_t a = 0; a < 15; a++) {
		char v[16];
		snprintf(v, sizeof(v), "%x", 0x8866 + 0x111 * a);
		all.push_back(v);
		group_words g{ 0x8866 + 0x111 * a, {} };
		for (uint32_t c = 0; c < 4; c++) {
			// Group 0 names sets 0, 2, 4, 6 and group 8 names 8, 1, 3, 5. Over fifteen groups each
			// column meets all nine sets, which also shows that a column accepts sets of another
			// voltage pair.
			g.w[c] = (a + 2 * c) % 9;
			all.push_back(set_names[g.w[c]]);
		}
		groups.push_back(g);
		summaries.push_back(summary(g.version, set_names[g.w[0]], set_names[g.w[1]],
					    set_names[g.w[2]], set_names[g.w[3]]));
	}
	// Fifteen groups of five strings make 75; the summaries follow the count line in group order.
	std::vector<std::string> lines = { array_len(75) };
	lines.insert(lines.end(), summaries.begin(), summaries.end());
	cases.push_back({ "SeventyFiveStrings", list(all), groups, lines, 75 });

	// One string more than fifteen groups hold: the reader refuses the list.
	std::vector<std::string> too_many = all;
	// The extra string is a valid version, so that only the number of strings can be the reason
	// for the refusal.
	too_many.push_back("8866");
	// The refusal comes before any string is fetched: not even the first fifteen groups are
	// stored, and the count is logged as -22, the same as for a missing property. The error line
	// with 76 is what tells the two apart.
	cases.push_back({ "SeventySixStringsAreRefused", list(too_many), {},
			  { tag_err("tarvel_read_count_strings: fod_para_group holds 76 strings, more than 75"),
			    array_len(-22) }, 0 });
	return cases;
}

class FodParaGroup : public ::testing::TestWithParam<group_case> {};

TEST_P(FodParaGroup, BlockAndLog)
{
	run_case(GetParam().value, GetParam().groups, GetParam().lines, GetParam().fetched);
}

INSTANTIATE_TEST_SUITE_P(Cases, FodParaGroup, ::testing::ValuesIn(group_cases()),
			 [](const auto &info) { return info.param.name; });

// Version texts: accepted (the value), refused with its error line, or
// unparsable (the step ends without a line).
struct version_case {
	const char *name;
	std::string text;
	// Refused means the text is a number but not above 0x8865; unparsable means it is no number
	// that fits a signed 32-bit integer. Both end the step at the first string, but only the
	// former logs an error.
	enum { accepted, refused, unparsable } outcome;
	// The stored version if accepted, or the signed number shown in the error line if refused; not
	// used for unparsable texts.
	int64_t value;
};

std::ostream &operator<<(std::ostream &o, const version_case &c)
{
	return o << c.name;
}

// The limits come in pairs: 8865 is refused and 8866 accepted, 7fffffff accepted and 80000000
// unparsable, -80000000 refused with its line and -80000001 unparsable without one. One trailing
// newline is tolerated, a second or a blank is not. BeyondSixtyFourBits is 2 to the power 64,
// which would be logged as version 0 if the parser wrapped around.
const version_case version_cases[] = {
	{ "Plain", "8866", version_case::accepted, 0x8866 },
	{ "Prefix0x", "0x8866", version_case::accepted, 0x8866 },
	{ "Prefix0X", "0X8866", version_case::accepted, 0x8866 },
	{ "PlusSign", "+8866", version_case::accepted, 0x8866 },
	{ "OneNewline", "8866\n", version_case::accepted, 0x8866 },
	{ "UpperCaseDigits", "ABCD", version_case::accepted, 0xabcd },
	{ "LeadingZeros", "0008866", version_case::accepted, 0x8866 },
	{ "IntMax", "7fffffff", version_case::accepted, 0x7fffffff },
	{ "HighestRefused", "8865", version_case::refused, 34917 },
	{ "MinusOne", "-1", version_case::refused, -1 },
	{ "NegativeOfAccepted", "-8866", version_case::refused, -0x8866 },
	{ "IntMin", "-80000000", version_case::refused, INT32_MIN },
	{ "Zero", "0", version_case::refused, 0 },
	{ "Empty", "", version_case::unparsable, 0 },
	{ "TrailingBlank", "8866 ", version_case::unparsable, 0 },
	{ "LeadingBlank", " 8866", version_case::unparsable, 0 },
	{ "NotHex", "g", version_case::unparsable, 0 },
	{ "TwoNewlines", "8866\n\n", version_case::unparsable, 0 },
	{ "PrefixOnly", "0x", version_case::unparsable, 0 },
	{ "SignOnly", "+", version_case::unparsable, 0 },
	{ "TwoSigns", "+-8866", version_case::unparsable, 0 },
	{ "AboveIntMax", "80000000", version_case::unparsable, 0 },
	{ "BelowIntMin", "-80000001", version_case::unparsable, 0 },
	{ "BeyondSixtyFourBits", "10000000000000000", version_case::unparsable, 0 },
};

class FodGroupVersion : public ::testing::TestWithParam<version_case> {};

TEST_P(FodGroupVersion, IsParsedInBaseSixteenAndCheckedAgainst8865)
{
	const version_case &v = GetParam();
	std::vector<std::string> row = first_row;
	row[0] = v.text;
	std::vector<group_words> groups;
	// The count line comes first whatever the version is; an unparsable text adds nothing to it,
	// so neither branch below handles that outcome.
	std::vector<std::string> lines = { array_len(5) };
	if (v.outcome == version_case::accepted) {
		groups.push_back({ (uint32_t)v.value, { 0, 2, 4, 7 } });
		lines.push_back(summary((uint32_t)v.value, row[1], row[2], row[3], row[4]));
	} else if (v.outcome == version_case::refused) {
		lines.push_back(tag_err("invalid tx version=" + std::to_string(v.value)));
	}
	// An accepted version lets the four names be fetched as well; otherwise the version is the
	// only string read.
	run_case(list(row), groups, lines, v.outcome == version_case::accepted ? 5 : 1);
}

INSTANTIATE_TEST_SUITE_P(Texts, FodGroupVersion, ::testing::ValuesIn(version_cases),
			 [](const auto &info) { return std::string(info.param.name); });

// Set names in column 2 (the 9V_5V pair): a text selects the lowest set whose
// name begins with it; -1 means no set matches.
struct name_case {
	const char *name;
	std::string text;
	int index;
};

std::ostream &operator<<(std::ostream &o, const name_case &c)
{
	return o << c.name;
}

// The text must be the beginning of a set name, not the other way round, so rx_fod_9v_5v_common_x
// matches nothing. Where several sets qualify the lowest index wins: rx_fod_9v_5v begins sets 1, 2
// and 3 and gives 1, and rx or an empty text begins all nine and gives 0. Letter case and trailing
// blanks count.
const name_case name_cases[] = {
	{ "Set0", "rx_fod_5v_5v_common", 0 },
	{ "Set1", "rx_fod_9v_5v_common", 1 },
	{ "Set2", "rx_fod_9v_5v_tq57n", 2 },
	{ "Set3", "rx_fod_9v_5v_rz19k", 3 },
	{ "Set4", "rx_fod_15v_9v_common", 4 },
	{ "Set5", "rx_fod_15v_9v_tq57n", 5 },
	{ "Set6", "rx_fod_20v_15v_common", 6 },
	{ "Set7", "rx_fod_20v_15v_ve741", 7 },
	{ "Set8", "rx_fod_20v_15v_tq57n", 8 },
	{ "Prefix9v5v", "rx_fod_9v_5v", 1 },
	{ "Prefix15v", "rx_fod_15v", 4 },
	{ "Prefix20v15v", "rx_fod_20v_15v", 6 },
	{ "PrefixRx", "rx", 0 },
	{ "PrefixOfAVariant", "rx_fod_9v_5v_r", 3 },
	{ "EmptyText", "", 0 },
	{ "NameWithMoreBehind", "rx_fod_9v_5v_common_x", -1 },
	{ "CapitalLetters", "RX_FOD_9V_5V_COMMON", -1 },
	{ "TrailingBlank", "rx_fod_9v_5v_common ", -1 },
	{ "NotAPrefix", "fod_9v_5v_common", -1 },
	{ "TwentyNineCharacters", "rx_fod_20v_15v_tq57n_12345678", -1 },
	{ "FortyCharacters", "rx_fod_20v_15v_tq57n_1234567890123456789", -1 },
};

class FodGroupName : public ::testing::TestWithParam<name_case> {};

TEST_P(FodGroupName, SelectsTheLowestSetItBegins)
{
	const name_case &n = GetParam();
	std::vector<std::string> row = first_row;
	row[2] = n.text;
	std::vector<std::string> lines = { array_len(5) };
	// An unmatched name does not end the step, so the summary line is still expected after the
	// error line.
	if (n.index < 0)
		lines.push_back(tag_err("invalid index of RX_FOD_9V_5V"));
	// The name is cut to 29 characters in the summary: the 29-character case appears whole, the
	// 40-character one loses its last eleven.
	lines.push_back(summary(0x8866, row[1], n.text.substr(0, 29), row[3], row[4]));
	// No match is stored as 0, the same as set 0, so only the error line tells them apart. All
	// five strings are fetched either way.
	run_case(list(row), { { 0x8866, { 0, n.index < 0 ? 0u : (uint32_t)n.index, 4, 7 } } }, lines, 5);
}

INSTANTIATE_TEST_SUITE_P(Texts, FodGroupName, ::testing::ValuesIn(name_cases),
			 [](const auto &info) { return std::string(info.param.name); });
} // namespace
