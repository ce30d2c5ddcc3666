// qv7042-dts handed bad files and bad command lines, run as a program: each case
// must end with exactly one line "qv7042-dts: error: <where>: <why>" on stderr
// naming the file, side or word at fault and saying why (then, for cpp or dtc,
// their message and the tool's hint), exit status 2, nothing on stdout, and no file left behind in the
// directory of the run (no output, no temporary) nor one removed.
#include "layout_table.h"
#include "tool_run.h"

#include "trees.h"

#include <cstring>
#include <initializer_list>
#include <map>
#include <utility>

#include <gtest/gtest.h>

namespace {
using byte_string = std::string;

// A valid tree with a single matching node, which many cases start from. Cases depend on its
// shape: the node's path is /wlc@3b, so /soc/wlc@3b names nothing, and it carries no label, so
// &nowhere has nothing to resolve to.
const char good_dts[] = "/dts-v1/;\n/ {\n\twlc@3b {\n\t\tcompatible = \"qv7042,adsp\";\n"
			"\t\tgpio_en = <258>;\n\t};\n};\n";

// Returns a copy each time, so a caller may damage the bytes it gets without spoiling them for the
// next case.
byte_string good_dtb()
{
	// The static is filled on the first call only, so the tree is compiled once per run of the
	// test program, however many cases use it.
	static const byte_string dtb = [] {
		std::vector<char> data = compile_dts_text(good_dts).data;
		return byte_string(data.begin(), data.end());
	}();
	return dtb;
}

// Header words of a flattened tree are big-endian, at these byte offsets.
enum header_word { totalsize = 4, off_dt_struct = 8, off_dt_strings = 12, off_mem_rsvmap = 16,
		   version = 20, last_comp_version = 24, size_dt_strings = 32, size_dt_struct = 36 };

// Overwrites 32-bit header words in a copy of the good blob and leaves everything else as
// compiled, so a case fails for the words it names. Several words can be set at once because some
// states need two: version 15 goes with last_comp_version 2.
byte_string with_header_words(std::initializer_list<std::pair<header_word, uint32_t>> words)
{
	byte_string b = good_dtb();
	// The shifts 24, 16, 8, 0 put the most significant byte first. Setting last_comp_version to 99
	// writes 00 00 00 63 (hex) at offsets 24 to 27. The blob must already hold these offsets, as
	// nothing here extends it.
	for (const auto &[at, value] : words)
		for (int i = 0; i < 4; i++)
			b[(size_t)at + (size_t)i] = (char)(value >> (24 - 8 * i));
	return b;
}

// The values passed are chosen against 32-bit arithmetic as well as against the file's length: a
// size of 0xfffffff0 added to an offset in 32 bits gives the offset minus 16, which a plain
// "offset + size is within the blob" comparison would accept.
byte_string with_header_word(header_word at, uint32_t value)
{
	return with_header_words({ { at, value } });
}

// The good blob's length in bytes, from which cases derive values just out of range: a totalsize
// of this plus 64 claims 64 bytes the file does not have.
uint32_t good_totalsize()
{
	return (uint32_t)good_dtb().size();
}

// One row of the table. Setup is a plain function pointer, so a row's lambda must capture nothing,
// and it runs inside the test, not while the table is built. The last three members have defaults,
// and initialisation is by position: a row with a hint must spell out the compiler message and
// false before it.
struct bad_input_case {
	// Also used as the test's name suffix, so it must be unique in the table and hold only
	// letters, digits and underscores.
	const char *name;
	// The run's files and arguments, which name them relative to its directory.
	tool_call (*setup)();
	// Not always a file name: rows also use "standard input", "command line", and for diff the
	// name with its side, as in "in.dts (A)".
	const char *at_fault; // the file the error line must name, as the arguments name it
	const char *why;      // how the reason after "<at_fault>: " begins
	// The error line is followed by dtc's or cpp's own message, whose first line
	// begins with this (it names the same file), or null for none.
	const char *compiler_message = nullptr;
	// Without this only the beginning is compared, so a row may stop early, as "2 nodes with
	// compatible ..." does on side B without listing the paths.
	bool why_is_all = false; // the reason is exactly why
	const char *hint = nullptr; // the last line of stderr, when a hint must end it
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of the struct's raw bytes.
void PrintTo(const bad_input_case &c, std::ostream *os)
{
	*os << c.name;
}

// The output path is the last argument, and the cases with a bad output replace it through
// args.back(). Once with_args has appended anything, the last argument is no longer that path.
tool_call parse_args(const std::string &input)
{
	return { { "parse", input, "-o", "out.bin" }, "", {}, {}, {}, {} };
}

tool_call parse_of(const byte_string &bytes)
{
	tool_call c = parse_args("in.dtb");
	c.files["in.dtb"] = bytes;
	return c;
}

tool_call parse_source(const std::string &source)
{
	tool_call c = parse_args("in.dts");
	c.files["in.dts"] = source;
	return c;
}

// Takes the call by value and returns the changed copy, so it can wrap any of the builders. The
// words go after "-o out.bin".
tool_call with_args(tool_call c, std::initializer_list<std::string> more)
{
	c.args.insert(c.args.end(), more);
	return c;
}

// The text goes to the tool's standard input and no input file is created; "-" is the argument
// that selects it.
tool_call parse_stdin(const std::string &input)
{
	tool_call c = parse_args("-");
	c.input = input;
	return c;
}

tool_call run_of(std::initializer_list<std::string> args)
{
	return { args, "", {}, {}, {}, {} };
}

// A source that includes one header, with -I for each directory given.
tool_call including(const std::string &header, std::initializer_list<std::string> include_dirs)
{
	tool_call c = parse_source("/dts-v1/;\n#include <" + header + ">\n/ { };\n");
	for (const std::string &d : include_dirs) {
		c.args.insert(c.args.end(), { "-I", d });
		// Each directory is also created, so the header is missing from a directory that exists,
		// not from one that does not.
		c.dirs.push_back(d);
	}
	return c;
}

// The content is one repeated byte, so only the length varies between these cases; a size of 0
// gives an empty file.
tool_call decode_of(size_t size)
{
	return { { "decode", "block.bin" }, "", {}, { { "block.bin", byte_string(size, '\x5a') } }, {}, {} };
}

// decode's reason for a file of the block's size plus grow bytes, kept for the table's life.
const char *not_a_block(long grow)
{
	// Rows keep the bare pointer returned below, so the strings must outlive the call. Map entries
	// do not move when others are added, and emplace keeps an existing entry, so pointers given
	// out earlier stay valid.
	static std::map<long, std::string> reasons;
	size_t n = layout_block_size() + grow;
	return reasons.emplace(grow, "not a block: " + std::to_string(n) + " bytes").first->second.c_str();
}

// Shared by the cases with a damaged header or structure. It is compared as a beginning, so the
// tool may add detail after it.
const char bad_tree[] = "invalid device tree blob";

const bad_input_case cases[] = {
	{ "missing_file", [] { return parse_args("missing.dtb"); }, "missing.dtb",
	  "No such file or directory" },
	// An empty directory reads as a live tree without the chip's node.
	{ "directory",
	  [] {
		  tool_call c = parse_args("tree");
		  c.dirs = { "tree" };
		  return c;
	  },
	  "tree", "no node with compatible \"qv7042,adsp\"" },
	{ "empty_file", [] { return parse_of(""); }, "in.dtb", "empty file" },
	{ "truncated_in_header", [] { return parse_of(good_dtb().substr(0, 20)); }, "in.dtb",
	  "truncated device tree blob (20 bytes)" },
	{ "truncated_in_structure", [] { return parse_of(good_dtb().substr(0, good_dtb().size() / 2)); },
	  "in.dtb", bad_tree },
	// Without the magic, and holding NUL bytes, it is neither a blob nor source.
	{ "wrong_magic",
	  [] {
		  byte_string b = good_dtb();
		  // A flattened tree begins with the byte 0xd0; changing this one byte is enough to lose
		  // the magic while the rest of the blob stays intact.
		  b[0] = '\x0d';
		  return parse_of(b);
	  },
	  "in.dtb", "not a device tree" },
	{ "totalsize_beyond_the_file",
	  [] { return parse_of(with_header_word(totalsize, good_totalsize() + 64)); }, "in.dtb", bad_tree },
	{ "totalsize_inside_the_header", [] { return parse_of(with_header_word(totalsize, 16)); }, "in.dtb",
	  bad_tree },
	{ "structure_offset_beyond_the_end",
	  [] { return parse_of(with_header_word(off_dt_struct, good_totalsize() + 8)); }, "in.dtb", bad_tree },
	{ "structure_size_wraps_around", [] { return parse_of(with_header_word(size_dt_struct, 0xfffffff0)); },
	  "in.dtb", bad_tree },
	{ "strings_offset_beyond_the_end",
	  [] { return parse_of(with_header_word(off_dt_strings, 0xfffffff8)); }, "in.dtb", bad_tree },
	{ "strings_size_beyond_the_end",
	  [] { return parse_of(with_header_word(size_dt_strings, good_totalsize())); }, "in.dtb", bad_tree },
	{ "reserve_map_inside_the_header", [] { return parse_of(with_header_word(off_mem_rsvmap, 4)); },
	  "in.dtb", bad_tree },
	{ "version_too_old", [] { return parse_of(with_header_word(version, 1)); }, "in.dtb", bad_tree },
	// A layout before version 16 crashed libfdt's whole-tree check (found by fuzzing).
	{ "version_before_16",
	  [] { return parse_of(with_header_words({ { version, 15 }, { last_comp_version, 2 } })); }, "in.dtb",
	  "device tree blob version 15 is not supported" },
	{ "version_3",
	  [] { return parse_of(with_header_words({ { version, 3 }, { last_comp_version, 2 } })); }, "in.dtb",
	  "device tree blob version 3 is not supported" },
	{ "incompatible_version", [] { return parse_of(with_header_word(last_comp_version, 99)); }, "in.dtb",
	  bad_tree },
	{ "dts_syntax_error",
	  [] {
		  return parse_source("/dts-v1/;\n/ {\n\twlc { compatible = \"qv7042,adsp\"; gpio_en = <1 ;\n};\n");
	  },
	  "in.dts", "dtc failed:", "Error: in.dts:3." },
	{ "no_matching_node",
	  [] { return parse_source("/dts-v1/;\n/ {\n\twlc { compatible = \"other,chip\"; };\n};\n"); },
	  "in.dts", "no node with compatible \"qv7042,adsp\"" },
	{ "several_matching_nodes",
	  [] {
		  return parse_source("/dts-v1/;\n/ {\n\ta { compatible = \"qv7042,adsp\"; };\n"
				      "\tb { compatible = \"qv7042,adsp\"; };\n};\n");
	  },
	  "in.dts", "2 nodes with compatible \"qv7042,adsp\": /a, /b" },
	{ "node_path_not_in_the_tree", [] { return with_args(parse_source(good_dts), { "--node", "/soc/wlc@3b" }); },
	  "in.dts", "node /soc/wlc@3b: no such node" },
	{ "overlay_missing", [] { return with_args(parse_source(good_dts), { "--overlay", "missing.dtbo" }); },
	  "missing.dtbo", "No such file or directory" },
	{ "overlay_that_is_a_plain_tree",
	  [] {
		  tool_call c = with_args(parse_source(good_dts), { "--overlay", "plain.dtb" });
		  c.files["plain.dtb"] = good_dtb();
		  return c;
	  },
	  "plain.dtb", "not an overlay" },
	{ "overlay_whose_target_is_not_in_the_base",
	  [] {
		  tool_call c = with_args(parse_source(good_dts), { "--overlay", "ovl.dts" });
		  c.files["ovl.dts"] = "/dts-v1/;\n/plugin/;\n&nowhere { x = <1>; };\n";
		  return c;
	  },
	  "ovl.dts",
	  "cannot be applied to in.dts: FDT_ERR_NOTFOUND (target <&nowhere> of /fragment@0 is not in the base)",
	  nullptr, true },
	{ "overlay_whose_target_path_is_not_in_the_base",
	  [] {
		  tool_call c = with_args(parse_source(good_dts), { "--overlay", "ovl.dts" });
		  c.files["ovl.dts"] = "/dts-v1/;\n/plugin/;\n&{/soc/wlc@3b} { x = <1>; };\n";
		  return c;
	  },
	  "ovl.dts",
	  "cannot be applied to in.dts: FDT_ERR_NOTFOUND (target-path \"/soc/wlc@3b\" of /fragment@0 is not in "
	  "the base)",
	  nullptr, true },
	{ "overlay_using_a_label_not_in_the_base",
	  [] {
		  // This base labels its node wlc, so the overlay's target can be found and the unresolved
		  // &vreg_l5 is the only thing left to fail.
		  tool_call c = with_args(parse_source("/dts-v1/;\n/ {\n\twlc: wlc@3b {\n\t\tcompatible = "
						       "\"qv7042,adsp\";\n\t};\n};\n"),
					  { "--overlay", "ovl.dts" });
		  c.files["ovl.dts"] = "/dts-v1/;\n/plugin/;\n&wlc { vdd-supply = <&vreg_l5>; };\n";
		  return c;
	  },
	  "ovl.dts",
	  "cannot be applied to in.dts: FDT_ERR_NOTFOUND (label &vreg_l5, used in vdd-supply of "
	  "/fragment@0/__overlay__, is not in the base)",
	  nullptr, true },
	// good_dtb() is compiled without -@, so it has no labels to apply &wlc to.
	{ "overlay_by_label_on_a_base_without_symbols",
	  [] {
		  tool_call c = with_args(parse_of(good_dtb()), { "--overlay", "ovl.dts" });
		  c.files["ovl.dts"] = "/dts-v1/;\n/plugin/;\n&wlc { gpio_en = <1>; };\n";
		  return c;
	  },
	  "ovl.dts",
	  "cannot be applied to in.dtb: FDT_ERR_NOTFOUND (the base has no __symbols__, so no label of the "
	  "overlay can be found: compile it with dtc -@" },
	// The overlay applies; what is wrong after it is the input's.
	{ "no_chip_after_the_overlay_names_the_input",
	  [] {
		  tool_call c = with_args(parse_source(good_dts), { "--overlay", "ovl.dts" });
		  // An overlay's property replaces the one of the same name, so after applying it the tree
		  // has no matching node.
		  c.files["ovl.dts"] = "/dts-v1/;\n/plugin/;\n&{/wlc@3b} { compatible = \"other,chip\"; };\n";
		  return c;
	  },
	  "in.dts", "no node with compatible \"qv7042,adsp\"" },
	{ "empty_standard_input", [] { return parse_stdin(""); }, "standard input", "empty file", nullptr, true },
	{ "standard_input_with_a_syntax_error", [] { return parse_stdin("/dts-v1/;\n/ {\n\tx = <1 ;\n};\n"); },
	  "standard input", "dtc failed:", "Error: <stdin>:3." },
	{ "diff_with_no_chip_on_either_side",
	  [] {
		  // The same file is given twice, so only the "(A)" in the error tells which side was
		  // reported.
		  tool_call c = run_of({ "diff", "in.dts", "in.dts" });
		  c.files["in.dts"] = "/dts-v1/;\n/ {\n\twlc { compatible = \"other,chip\"; };\n};\n";
		  return c;
	  },
	  "in.dts (A)", "no node with compatible \"qv7042,adsp\"" },
	{ "diff_with_two_chips_on_side_b",
	  [] {
		  tool_call c = run_of({ "diff", "in.dts", "two.dts" });
		  // Side A is good, so the error can come only from side B.
		  c.files["in.dts"] = good_dts;
		  c.files["two.dts"] = "/dts-v1/;\n/ {\n\ta { compatible = \"qv7042,adsp\"; };\n"
				       "\tb { compatible = \"qv7042,adsp\"; };\n};\n";
		  return c;
	  },
	  "two.dts (B)", "2 nodes with compatible \"qv7042,adsp\"" },
	{ "unknown_subcommand", [] { return run_of({ "bogus", "in.dts" }); }, "command line",
	  "bogus: no such subcommand (there are parse, decode, check, diff, node, report)", nullptr, true },
	{ "log_mask_not_a_number", [] { return with_args(parse_source(good_dts), { "--log-mask", "abc" }); },
	  "command line", "--log-mask: abc is not a mask: a mask is a number from 0 to 4294967295" },
	{ "log_mask_beyond_32_bits",
	  [] { return with_args(parse_source(good_dts), { "--log-mask", "4294967296" }); }, "command line",
	  "--log-mask: 4294967296 is not a mask" },
	{ "node_given_empty", [] { return with_args(parse_source(good_dts), { "--node", "" }); }, "command line",
	  "--node: is empty" },
	// cpp's message names the header; the hint says why it is not found.
	{ "include_through_a_broken_link",
	  [] {
		  tool_call c = including("dt-bindings/input/linux-event-codes.h", { "linux/include" });
		  // A relative link is resolved from its own directory, so this one leads to
		  // linux/include/uapi/linux/input-event-codes.h, which the case does not create.
		  c.links["linux/include/dt-bindings/input/linux-event-codes.h"] =
			  "../../uapi/linux/input-event-codes.h";
		  return c;
	  },
	  "in.dts", "cpp failed:", "in.dts:2:10: fatal error: dt-bindings/input/linux-event-codes.h", false,
	  "hint: dt-bindings/input/linux-event-codes.h is not found: "
	  "linux/include/dt-bindings/input/linux-event-codes.h is a broken symbolic link to "
	  "../../uapi/linux/input-event-codes.h, which does not exist" },
	{ "include_in_none_of_the_directories_given",
	  [] { return including("dt-bindings/none.h", { "linux/include", "linux/scripts/dtc/include-prefixes" }); },
	  "in.dts", "cpp failed:", "in.dts:2:10: fatal error: dt-bindings/none.h", false,
	  "hint: dt-bindings/none.h is in none of the include directories (., linux/include, "
	  "linux/scripts/dtc/include-prefixes)" },
	{ "include_in_the_kernel_directory_not_given",
	  [] {
		  tool_call c = including("arm64/soc.dtsi", { "linux/include" });
		  // The header exists here, but only linux/include is passed with -I, so the hint has a
		  // directory to suggest.
		  c.files["linux/scripts/dtc/include-prefixes/arm64/soc.dtsi"] = "/ { };\n";
		  return c;
	  },
	  "in.dts", "cpp failed:", "in.dts:2:10: fatal error: arm64/soc.dtsi", false,
	  "hint: arm64/soc.dtsi is in linux/scripts/dtc/include-prefixes: add -I "
	  "linux/scripts/dtc/include-prefixes" },
	{ "include_with_one_kernel_directory_given",
	  [] { return including("dt-bindings/none.h", { "linux/include" }); }, "in.dts", "cpp failed:",
	  "in.dts:2:10: fatal error: dt-bindings/none.h", false,
	  "hint: dt-bindings/none.h is in none of the include directories: add -I DIR for the one that holds "
	  "it (for a kernel tree: -I scripts/dtc/include-prefixes)" },
	// dtc's own /include/ names the file in its own words; the same hint follows.
	{ "dtc_include_in_none_of_the_directories",
	  [] {
		  // /include/ is dtc's own directive and not cpp's, so the source gets past cpp and the
		  // failure is dtc's.
		  tool_call c = parse_source("/dts-v1/;\n/include/ \"missing.dtsi\"\n/ { };\n");
		  c.files["linux/scripts/dtc/include-prefixes/missing.dtsi"] = "/ { };\n";
		  return with_args(c, { "-I", "linux/include" });
	  },
	  "in.dts", "dtc failed:", "FATAL ERROR: Couldn't open \"missing.dtsi\"", false,
	  "hint: missing.dtsi is in linux/scripts/dtc/include-prefixes: add -I linux/scripts/dtc/include-prefixes" },
	{ "live_tree_with_a_property_that_cannot_be_read",
	  [] {
		  tool_call c = parse_args("live");
		  // The explicit length 12 keeps the terminating NUL after the 11 characters, as a string
		  // property in a live tree has it.
		  c.files["live/wlc@3b/compatible"] = std::string("qv7042,adsp", 12);
		  // The link's target does not exist, so the property is listed in its directory but
		  // opening it fails.
		  c.links["live/wlc@3b/gpio_en"] = "no-such-target";
		  return c;
	  },
	  "live/wlc@3b/gpio_en", "No such file or directory" },
	// The parse itself would succeed here; the output is opened before it runs,
	// so stderr holds nothing but the error, log or not.
	{ "output_in_a_missing_directory",
	  [] {
		  tool_call c = parse_source(good_dts);
		  c.args.back() = "no/such/dir/out.bin";
		  return c;
	  },
	  "no/such/dir/out.bin", "No such file or directory", nullptr, true },
	{ "output_onto_a_directory",
	  [] {
		  tool_call c = parse_source(good_dts);
		  c.args.back() = "out";
		  c.dirs = { "out" };
		  return c;
	  },
	  "out", "is a directory", nullptr, true },
	{ "decode_block_one_byte_short", [] { return decode_of(layout_block_size() - 1); }, "block.bin",
	  not_a_block(-1) },
	{ "decode_block_one_byte_long", [] { return decode_of(layout_block_size() + 1); }, "block.bin",
	  not_a_block(1) },
	{ "decode_empty_block", [] { return decode_of(0); }, "block.bin", "not a block: 0 bytes" },
};

// Splits at newlines. "a\n" gives one line, not a second empty one; an empty line in the middle is
// kept and counts; empty text gives none.
std::vector<std::string> lines_of(const std::string &text)
{
	std::vector<std::string> lines;
	size_t start = 0;
	while (start < text.size()) {
		size_t end = text.find('\n', start);
		// A last line without a newline is still taken, so the test checks for the final newline
		// on its own.
		if (end == std::string::npos)
			end = text.size();
		lines.push_back(text.substr(start, end - start));
		start = end + 1;
	}
	return lines;
}

class BadInput : public ::testing::TestWithParam<bad_input_case> {};

TEST_P(BadInput, OneErrorLineStatus2NoOutput)
{
	const bad_input_case &c = GetParam();
	// Must come before setup, which indexes into the good blob: an empty one has no header bytes
	// to overwrite.
	ASSERT_FALSE(good_dtb().empty()) << "dtc could not compile the good tree";
	tool_result r = run_tool(c.setup());

	// Statuses from 128 up are read as 128 plus a signal number, so 139 is reported as signal 11.
	// This tells a crash from a merely wrong exit status.
	EXPECT_LT(r.status, 128) << "killed by signal " << r.status - 128 << "; stderr:\n" << r.err;
	EXPECT_EQ(r.status, 2) << "exit status; stderr:\n" << r.err;
	EXPECT_EQ(r.out, "") << "stdout";
	std::vector<std::string> err = lines_of(r.err);
	if (c.compiler_message) {
		// ASSERT and not EXPECT, here and in the other branch, because the checks below index
		// err[0] and err[1].
		ASSERT_GE(err.size(), 2u) << "no compiler message; stderr:\n" << r.err;
		// The search with position 0 matches only at the start of a line. The tool's own prefix
		// may thus stand on the first line alone, though a compiler message may mention it further
		// in.
		for (size_t i = 1; i < err.size(); i++)
			EXPECT_EQ(err[i].rfind("qv7042-dts:", 0), std::string::npos) << err[i];
		EXPECT_EQ(err[1].rfind(c.compiler_message, 0), 0u)
			<< "the compiler's message does not begin with " << c.compiler_message << ": " << err[1];
	} else {
		// With no compiler message expected, any second line fails the case, be it a log line or a
		// warning.
		ASSERT_EQ(err.size(), 1u) << "stderr lines; stderr:\n" << r.err;
	}
	const std::string prefix = "qv7042-dts: error: " + std::string(c.at_fault) + ": ";
	EXPECT_EQ(err[0].compare(0, prefix.size(), prefix), 0)
		<< "error line: " << err[0] << "\nexpected it to start with: " << prefix;
	EXPECT_GT(err[0].size(), prefix.size()) << "the error gives no reason";
	if (c.why_is_all)
		EXPECT_EQ(err[0], prefix + c.why);
	else
		EXPECT_EQ(err[0].compare(prefix.size(), strlen(c.why), c.why), 0)
			<< "error line: " << err[0] << "\nexpected the reason to begin with: " << c.why;
	// The line counts asserted above ensure that stderr is not empty, so back() is valid.
	EXPECT_EQ(r.err.back(), '\n') << "the error line is not ended";
	if (c.hint) {
		EXPECT_EQ(err.back(), c.hint) << "the last line of stderr";
	}

	// The names in the run's directory are compared both ways: first for files that appeared, such
	// as an output or a temporary, then for files that vanished. A renamed file would show up in
	// both.
	for (const std::string &name : r.after)
		EXPECT_TRUE(r.before.count(name)) << "left behind: " << name;
	for (const std::string &name : r.before)
		EXPECT_TRUE(r.after.count(name)) << "removed by the tool: " << name;
}

// Each row becomes a test of its own, such as
// Files/BadInput.OneErrorLineStatus2NoOutput/missing_file, which can be selected by a filter.
INSTANTIATE_TEST_SUITE_P(Files, BadInput, ::testing::ValuesIn(cases),
			 [](const ::testing::TestParamInfo<bad_input_case> &i) { return i.param.name; });
} // namespace
