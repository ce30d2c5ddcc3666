// qv7042-dts report on the command line, and the pieces its page is made
// safe and named with: the escaping of every string, the ids of its rows,
// the block's digest. What the page shows is proven in a browser
// (tests/report/report_browser_test.py).
#include "tool_support.h"

#include "tools/report/block_digest.h"
#include "tools/report/html_text.h"

#include <gtest/gtest.h>

#include <set>

namespace {
// Checks the report command from two sides. The first tests call html_escape, html_id and the
// SHA-256 functions directly, with expected results written out. The later ones run the built tool
// through run_tool, each run in a fresh directory, and compare its status, output, error text and
// the paths left there. Most cases are rows of a struct: a fixture class takes the struct as its
// parameter, one TEST_P body holds the checks, and INSTANTIATE_TEST_SUITE_P supplies the rows.
struct escape_case {
	// Becomes the suffix of the test's name, so it has to be unique in its table and hold only
	// letters, digits and underscores.
	const char *name;
	// std::string rather than a C string, so that a row can carry a NUL byte given an explicit
	// length.
	std::string in, out;
};

class HtmlEscape : public testing::TestWithParam<escape_case> {};

TEST_P(HtmlEscape, IsTextInAnElementAndInAnAttribute)
{
	EXPECT_EQ(html_escape(GetParam().in), GetParam().out);
}

// Markup in the input is never taken as already escaped: "&amp;" becomes "&amp;amp;". Valid UTF-8
// passes through, but c2 85, a well-formed control character, is shown as \xc2\x85. A bad byte
// must not swallow its neighbour: in "\x80<" the "<" still becomes "&lt;". Literals such as "\x85"
// "b" are split because a hex escape would otherwise take the "b" as another digit.
INSTANTIATE_TEST_SUITE_P(
	Report, HtmlEscape,
	testing::Values(
		escape_case{ "script", "<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;" },
		escape_case{ "attribute_break", "\"><img onerror=x>", "&quot;&gt;&lt;img onerror=x&gt;" },
		escape_case{ "single_quote_and_amp", "a'b&amp;", "a&#39;b&amp;amp;" },
		escape_case{ "controls_shown", std::string("a\x01\x1b\x7f", 4), "a\\x01\\x1b\\x7f" },
		escape_case{ "nul_shown", std::string("a\0b", 3), "a\\x00b" },
		escape_case{ "tab_and_newline_kept", "a\tb\nc", "a\tb\nc" },
		escape_case{ "utf8_kept", "\xc3\xa9\xe2\x89\xa0\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x89\xa0\xf0\x9f\x98\x80" },
		escape_case{ "c1_control_shown", "a\xc2\x85" "b", "a\\xc2\\x85b" },
		escape_case{ "stray_byte", "a\xff" "b", "a\\xffb" },
		escape_case{ "cut_sequence", "\xe2\x82", "\\xe2\\x82" },
		escape_case{ "surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80" },
		escape_case{ "continuation_then_lt", "\x80<", "\\x80&lt;" }),
	[](const testing::TestParamInfo<escape_case> &i) { return std::string(i.param.name); });

TEST(Report, RowIdsAreDistinctAndPlain)
{
	// Names that a careless mapping (drop or replace punctuation) would merge.
	const std::vector<std::string> names = { "a[1].b", "a.1.b", "a-1-b", "a_1_b", "a[1]b", "a1b",
						 "temp_para[0].iout_max", "temp_para[0]iout_max" };
	std::set<std::string> ids;
	for (const std::string &n : names) {
		std::string id = html_id(n);
		EXPECT_EQ(id.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-"),
			  std::string::npos)
			<< id;
		// insert().second is false when the id is already in the set, which is how a collision
		// between two names shows.
		EXPECT_TRUE(ids.insert(id).second) << n << " gives the id of another name: " << id;
	}
}

TEST(Report, Sha256OfKnownTexts)
{
	// FIPS 180-2's examples, and the digest of "" as a policy source takes it.
	const struct {
		// The lengths reach the padding's edges. The third text has 56 bytes, and with the marker
		// byte and the 8-byte length it needs 65, so it spills into a second 64-byte block. The
		// million bytes fill exactly 15625 blocks, so the padding is a block of its own.
		std::string in, hex;
	} cases[] = {
		{ "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
		{ "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
		{ "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
		  "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
		{ std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0" },
	};
	for (const auto &c : cases)
		EXPECT_EQ(sha256_hex(c.in), c.hex) << c.in.substr(0, 20);
	// The base64 form encodes the 32 raw digest bytes, giving 44 characters with one "=", not the
	// 64 characters of the hex text.
	EXPECT_EQ(sha256_base64(""), "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
}

// report reads what parse reads: where parse fails, report fails with the
// same message and status, and writes nothing.
struct same_error_case {
	const char *name;
	std::vector<std::string> args; // after the subcommand
	// Path to bytes, made in the directory of both runs; the arguments name them by relative path.
	std::map<std::string, std::string> files;
};

class ReportInput : public testing::TestWithParam<same_error_case> {};

TEST_P(ReportInput, FailsAsParseDoes)
{
	const same_error_case &c = GetParam();
	// Both calls get the same files but separate directories. Messages can only be equal because
	// the inputs are named by relative path.
	tool_call parse{ { "parse" }, "", {}, c.files, {}, {} };
	tool_call report{ { "report" }, "", {}, c.files, {}, {} };
	for (const std::string &a : c.args) {
		parse.args.push_back(a);
		report.args.push_back(a);
	}
	// Silences parse's log lines, so that its stderr holds just the error to compare with
	// report's.
	parse.args.insert(parse.args.end(), { "--log-mask", "0" });
	tool_result p = run_tool(parse), r = run_tool(report);
	// The exact status matters: a run killed by a signal would give 128 plus its number, which is
	// non-zero too.
	EXPECT_EQ(p.status, 2) << p.err;
	EXPECT_EQ(r.status, 2) << r.err;
	EXPECT_EQ(r.err, p.err);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.after, r.before) << "report left a file behind";
}

const char bare_tree[] = "/dts-v1/;\n/ { node { compatible = \"other,chip\"; }; };\n";
// Differs from the chip's compatible only in two swapped letters, "adps" for "adsp".
const char typo_tree[] = "/dts-v1/;\n/ { wlc { compatible = \"qv7042,adps\"; }; };\n";
// The one chip node here is /wlc, so a plain run finds it and /wlc/x names nothing.
const char chip_tree[] = "/dts-v1/;\n/ { wlc: wlc { compatible = \"qv7042,adsp\"; }; };\n";

// The last row's bytes start with a NUL, hence the explicit length of 4; without it the string
// would be empty.
INSTANTIATE_TEST_SUITE_P(
	Report, ReportInput,
	testing::Values(
		same_error_case{ "missing_file", { "nothing.dts" }, {} },
		same_error_case{ "no_chip_node", { "t.dts" }, { { "t.dts", bare_tree } } },
		same_error_case{ "near_miss_compatible", { "t.dts" }, { { "t.dts", typo_tree } } },
		same_error_case{ "no_such_node_path", { "t.dts", "--node", "/wlc/x" }, { { "t.dts", chip_tree } } },
		same_error_case{ "empty_node_spec", { "t.dts", "--node", "" }, { { "t.dts", chip_tree } } },
		same_error_case{ "overlay_that_is_not_one", { "t.dts", "--overlay", "t.dts" },
				 { { "t.dts", chip_tree } } },
		same_error_case{ "entry_past_the_last", { "t.dts", "--entry", "1" }, { { "t.dts", chip_tree } } },
		same_error_case{ "dtc_syntax_error", { "t.dts" }, { { "t.dts", "/dts-v1/;\n/ { x = ; };\n" } } },
		same_error_case{ "binary_that_is_no_tree", { "t.bin" }, { { "t.bin", std::string("\0\1\2\3", 4) } } }),
	[](const testing::TestParamInfo<same_error_case> &i) { return std::string(i.param.name); });

// What only report takes: a block with options that would do nothing to it,
// the second input's own mistakes, and -o.
struct report_error_case {
	const char *name;
	std::vector<std::string> args;
	std::string message; // the whole stderr
};

class ReportCommandLine : public testing::TestWithParam<report_error_case> {};

TEST_P(ReportCommandLine, IsRefusedAlone)
{
	tool_call call{ GetParam().args, "", {}, { { "t.dts", chip_tree } }, {}, {} };
	call.args.insert(call.args.begin(), "report");
	// A real block, taken from parse's stdout. It has to be handed on as bytes, since that run's
	// directory is removed before report starts.
	tool_result none = run_tool({ "parse", fixture("base.dts"), "--format", "bin", "--log-mask", "0" });
	call.files["b.bin"] = none.out;
	call.files["o.dts"] = bare_tree;
	tool_result r = run_tool(call);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, GetParam().message);
	// Also proves that a refused -o no/such/page.html does not create its missing directories.
	EXPECT_EQ(r.after, r.before);
}

// Each message is compared whole, final newline included, so an extra line such as a log or a
// second error fails the row.
INSTANTIATE_TEST_SUITE_P(
	Report, ReportCommandLine,
	testing::Values(
		report_error_case{ "node_on_a_block", { "b.bin", "--node", "/wlc" },
				   "qv7042-dts: error: command line: --node: b.bin is a block file, which has no "
				   "tree to apply it to\n" },
		report_error_case{ "overlay_on_a_block", { "b.bin", "--overlay", "t.dts" },
				   "qv7042-dts: error: command line: --overlay: b.bin is a block file, which has no "
				   "tree to apply it to\n" },
		report_error_case{ "entry_on_a_block", { "b.bin", "--entry", "0" },
				   "qv7042-dts: error: command line: --entry: b.bin is a block file, which has no "
				   "tree to apply it to\n" },
		report_error_case{ "entry_b_on_a_block", { "t.dts", "--against", "b.bin", "--entry-b", "0" },
				   "qv7042-dts: error: command line: --entry-b: b.bin is a block file, which has no "
				   "tree to apply it to\n" },
		report_error_case{ "overlay_b_without_against", { "t.dts", "--overlay-b", "t.dts" },
				   "qv7042-dts: error: command line: --overlay-b: applies to the tree of --against, "
				   "which is not given\n" },
		report_error_case{ "both_standard_input", { "-", "--against", "-" },
				   "qv7042-dts: error: command line: INPUT and --against cannot both be standard "
				   "input\n" },
		report_error_case{ "overlay_b_on_a_block", { "t.dts", "--against", "b.bin", "--overlay-b", "t.dts" },
				   "qv7042-dts: error: command line: --overlay-b: b.bin is a block file, which has no "
				   "tree to apply it to\n" },
		// With two inputs the node's errors name the side, as diff's do.
		report_error_case{ "against_side_without_node", { "t.dts", "--against", "o.dts" },
				   "qv7042-dts: error: o.dts (B): no node with compatible \"qv7042,adsp\" (name one "
				   "with --node PATH): the module builds no block for it, so there is nothing to "
				   "draw\n" },
		report_error_case{ "against_missing", { "t.dts", "--against", "nothing.bin" },
				   "qv7042-dts: error: nothing.bin: No such file or directory\n" },
		report_error_case{ "output_in_a_missing_directory", { "t.dts", "-o", "no/such/page.html" },
				   "qv7042-dts: error: no/such/page.html: No such file or directory\n" }),
	[](const testing::TestParamInfo<report_error_case> &i) { return std::string(i.param.name); });

TEST(Report, OutputFileHoldsWhatStdoutGets)
{
	std::string base = fixture("base.dts");
	tool_result out = run_tool({ "report", base });
	ASSERT_EQ(out.status, 0) << out.err;
	EXPECT_EQ(out.out.rfind("<!DOCTYPE html>\n", 0), 0u);
	tool_result file = run_tool({ "report", base, "-o", "page.html" });
	ASSERT_EQ(file.status, 0) << file.err;
	EXPECT_EQ(file.out, "");
	// Stops the test here if the page was not written, because at() below would throw.
	ASSERT_TRUE(file.files.count("page.html"));
	EXPECT_EQ(file.files.at("page.html"), out.out);
	// A captured block of the same node draws the same values: only its
	// head and findings say it is a block.
	tool_result block = run_tool({ "parse", base, "--format", "bin", "--log-mask", "0" });
	tool_call of_block{ { "report", "b.bin" }, "", {}, { { "b.bin", block.out } }, {}, {} };
	tool_result b = run_tool(of_block);
	ASSERT_EQ(b.status, 0) << b.err;
	// Cuts the page from the charts section to its end, leaving out the head, which differs for a
	// block. If the section is absent, find gives npos and substr throws, so two pages without
	// charts cannot pass as equal.
	auto charts = [](const std::string &page) {
		return page.substr(page.find("<section id=\"charts\">"));
	};
	EXPECT_EQ(charts(b.out), charts(out.out));
	// A tree on standard input is named as the other commands name it.
	tool_result in = run_tool({ "report", "-" }, chip_tree);
	ASSERT_EQ(in.status, 0) << in.err;
	EXPECT_NE(in.out.find("<dt>input</dt><dd>standard input</dd>"), std::string::npos);
}
} // namespace
