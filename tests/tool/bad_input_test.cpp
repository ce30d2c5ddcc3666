// qv7042-dts handed bad files, run as a program: each case must end with exactly one
// line "qv7042-dts: error: <where>: <why>" on stderr naming the file at fault and
// saying why, exit status 2, nothing on stdout, and no file left behind in the
// directory of the run (no output, no temporary) nor one removed.
#include "tool_run.h"

#include "tools/dt_input.h"

#include <cstring>
#include <initializer_list>
#include <utility>

#include <gtest/gtest.h>

namespace {
using byte_string = std::string;

const char good_dts[] = "/dts-v1/;\n/ {\n\twlc@3b {\n\t\tcompatible = \"qv7042,adsp\";\n"
			"\t\tgpio_en = <258>;\n\t};\n};\n";

byte_string good_dtb()
{
	static const byte_string dtb = [] {
		std::vector<char> data = dt_compile_text("good_dts", good_dts).data;
		return byte_string(data.begin(), data.end());
	}();
	return dtb;
}

// Header words of a flattened tree are big-endian, at these byte offsets.
enum header_word { totalsize = 4, off_dt_struct = 8, off_dt_strings = 12, off_mem_rsvmap = 16,
		   version = 20, last_comp_version = 24, size_dt_strings = 32, size_dt_struct = 36 };

byte_string with_header_words(std::initializer_list<std::pair<header_word, uint32_t>> words)
{
	byte_string b = good_dtb();
	for (const auto &[at, value] : words)
		for (int i = 0; i < 4; i++)
			b[(size_t)at + (size_t)i] = (char)(value >> (24 - 8 * i));
	return b;
}

byte_string with_header_word(header_word at, uint32_t value)
{
	return with_header_words({ { at, value } });
}

uint32_t good_totalsize()
{
	return (uint32_t)good_dtb().size();
}

struct bad_input_case {
	const char *name;
	// The run's files and arguments, which name them relative to its directory.
	tool_call (*setup)();
	const char *at_fault; // the file the error line must name, as the arguments name it
	const char *why;      // how the reason after "<at_fault>: " begins
	// The error line is followed by dtc's or cpp's own message, whose first line
	// begins with this (it names the same file), or null for none.
	const char *compiler_message = nullptr;
	bool why_is_all = false; // the reason is exactly why
};

void PrintTo(const bad_input_case &c, std::ostream *os)
{
	*os << c.name;
}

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

tool_call with_args(tool_call c, std::initializer_list<std::string> more)
{
	c.args.insert(c.args.end(), more);
	return c;
}

tool_call decode_of(size_t size)
{
	return { { "decode", "block.bin" }, "", {}, { { "block.bin", byte_string(size, '\x5a') } }, {}, {} };
}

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
	  "ovl.dts", "cannot be applied to in.dts" },
	{ "live_tree_with_a_property_that_cannot_be_read",
	  [] {
		  tool_call c = parse_args("live");
		  c.files["live/wlc@3b/compatible"] = std::string("qv7042,adsp", 12);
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
	{ "decode_block_one_byte_short", [] { return decode_of(1103); }, "block.bin",
	  "not a block: 1103 bytes" },
	{ "decode_block_one_byte_long", [] { return decode_of(1105); }, "block.bin",
	  "not a block: 1105 bytes" },
	{ "decode_empty_block", [] { return decode_of(0); }, "block.bin", "not a block: 0 bytes" },
};

std::vector<std::string> lines_of(const std::string &text)
{
	std::vector<std::string> lines;
	size_t start = 0;
	while (start < text.size()) {
		size_t end = text.find('\n', start);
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
	ASSERT_FALSE(good_dtb().empty()) << "dtc could not compile the good tree";
	tool_result r = run_tool(c.setup());

	EXPECT_LT(r.status, 128) << "killed by signal " << r.status - 128 << "; stderr:\n" << r.err;
	EXPECT_EQ(r.status, 2) << "exit status; stderr:\n" << r.err;
	EXPECT_EQ(r.out, "") << "stdout";
	std::vector<std::string> err = lines_of(r.err);
	if (c.compiler_message) {
		ASSERT_GE(err.size(), 2u) << "no compiler message; stderr:\n" << r.err;
		for (size_t i = 1; i < err.size(); i++)
			EXPECT_EQ(err[i].rfind("qv7042-dts:", 0), std::string::npos) << err[i];
		EXPECT_EQ(err[1].rfind(c.compiler_message, 0), 0u)
			<< "the compiler's message does not begin with " << c.compiler_message << ": " << err[1];
	} else {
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
	EXPECT_EQ(r.err.back(), '\n') << "the error line is not ended";

	for (const std::string &name : r.after)
		EXPECT_TRUE(r.before.count(name)) << "left behind: " << name;
	for (const std::string &name : r.before)
		EXPECT_TRUE(r.after.count(name)) << "removed by the tool: " << name;
}

INSTANTIATE_TEST_SUITE_P(Files, BadInput, ::testing::ValuesIn(cases),
			 [](const ::testing::TestParamInfo<bad_input_case> &i) { return i.param.name; });
} // namespace
