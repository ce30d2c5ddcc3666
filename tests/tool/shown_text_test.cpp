// What a terminal gets of the input's bytes: each case's bytes, shown as one
// field and as laid-out lines. The expected texts are written out by hand, as
// /dev/kmsg and dmesg --raw show such bytes.
#include "tools/shown_text.h"

#include <gtest/gtest.h>

namespace {
struct shown_case {
	const char *name;
	std::string in;
	std::string field; // shown()
	std::string lines; // shown_lines()
};

void PrintTo(const shown_case &c, std::ostream *os)
{
	*os << c.name;
}

const shown_case shown_cases[] = {
	{ "printable_ascii", "rx_fod_5v_5v_common = <1>;", "rx_fod_5v_5v_common = <1>;",
	  "rx_fod_5v_5v_common = <1>;" },
	{ "backslash_stays", "a\\x1b", "a\\x1b", "a\\x1b" },
	{ "escape_sequence", "a\x1b[2Jb", "a\\x1b[2Jb", "a\\x1b[2Jb" },
	{ "window_title", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07", "\\x1b]0;owned\\x07" },
	{ "newline_and_tab", "a\nb\tc", "a\\x0ab\\x09c", "a\nb\tc" },
	{ "carriage_return_and_nul", std::string("a\rb\0c", 5), "a\\x0db\\x00c", "a\\x0db\\x00c" },
	{ "delete", "a\x7f", "a\\x7f", "a\\x7f" },
	{ "utf8_two_three_four_bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
	  "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80" },
	{ "c1_control_csi", "\xc2\x9b" "2J", "\\xc2\\x9b2J", "\\xc2\\x9b2J" },
	{ "first_after_c1", "\xc2\xa0", "\xc2\xa0", "\xc2\xa0" },
	{ "lone_continuation", "a\x80z", "a\\x80z", "a\\x80z" },
	{ "invalid_lead", "\xff\xfe", "\\xff\\xfe", "\\xff\\xfe" },
	{ "overlong_slash", "\xc0\xaf", "\\xc0\\xaf", "\\xc0\\xaf" },
	{ "overlong_three", "\xe0\x80\xaf", "\\xe0\\x80\\xaf", "\\xe0\\x80\\xaf" },
	{ "surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80", "\\xed\\xa0\\x80" },
	{ "past_u10ffff", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", "\\xf4\\x90\\x80\\x80" },
	{ "cut_at_the_end", "ok\xe2\x82", "ok\\xe2\\x82", "ok\\xe2\\x82" },
	{ "cut_before_ascii", "\xe2\x82z", "\\xe2\\x82z", "\\xe2\\x82z" },
	{ "empty", "", "", "" },
};

class Shown : public testing::TestWithParam<shown_case> {};

TEST_P(Shown, EscapesWhatATerminalMustNotGet)
{
	const shown_case &c = GetParam();
	EXPECT_EQ(shown(c.in), c.field);
	EXPECT_EQ(shown_lines(c.in), c.lines);
	// Escaping what is already shown changes nothing: the output is plain.
	EXPECT_EQ(shown_lines(shown(c.in)), c.field);
}

INSTANTIATE_TEST_SUITE_P(Bytes, Shown, testing::ValuesIn(shown_cases),
			 [](const testing::TestParamInfo<shown_case> &i) { return i.param.name; });
} // namespace
