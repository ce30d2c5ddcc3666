// qv7042-dts parse end to end: the hex dump, -o, --node, node selection,
// .dts through cpp, .dtb input, --log-mask, exit status and the error line.
#include "tool_support.h"

#include "tools/block/block_fields.h"
#include "tools/parse_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

namespace {
using bytes = std::vector<unsigned char>;

const size_t block_size = layout_block_size();
const unsigned gpio_en_at = 100; // gpio_en's offset in the block

std::string core_fixture(const std::string &name)
{
	return std::string(TOOL_CORE_FIXTURE_DIR) + "/" + name;
}

// The tool's own parse of the one chip node, every log line on.
parse_result parse_file(const std::string &path)
{
	dt_blob blob = dt_load(path);
	return parse_node(blob, dt_choose_node(blob, "").offset, 7);
}

uint32_t gpio_en_of(const bytes &block)
{
	return block.size() == block_size ? block_u32(block.data(), gpio_en_at) : 0;
}

std::vector<std::string> lines_of(const std::string &text)
{
	std::vector<std::string> lines;
	std::istringstream in(text);
	for (std::string l; std::getline(in, l);)
		lines.push_back(l);
	return lines;
}

// The bytes of a hex dump, checking its form line by line: 16 bytes a line,
// the last line holding what is left.
bytes bytes_of_dump(const std::string &dump)
{
	static const std::regex line(R"(([0-9a-f]{4}):((?: [0-9a-f]{2}){1,16}))");
	bytes b;
	std::vector<std::string> lines = lines_of(dump);
	EXPECT_EQ(lines.size(), (block_size + 15) / 16) << "dump lines";
	for (size_t i = 0; i < lines.size(); i++) {
		std::smatch m;
		if (!std::regex_match(lines[i], m, line)) {
			ADD_FAILURE() << "dump line " << i << " has the wrong form: \"" << lines[i] << "\"";
			return {};
		}
		EXPECT_EQ(std::stoul(m[1], nullptr, 16), 16 * i) << "offset of dump line " << i;
		std::istringstream hex(m[2].str());
		size_t before = b.size();
		for (unsigned int v; hex >> std::hex >> v;)
			b.push_back((unsigned char)v);
		EXPECT_EQ(b.size() - before, std::min<size_t>(16, block_size - 16 * i))
			<< "bytes of dump line " << i;
	}
	return b;
}

// A failed run: non-zero status, nothing on stdout, one error line (then,
// for a compiler that failed, its own message of message_lines lines at least).
void expect_error(const program_result &r, const std::string &why_part, size_t message_lines = 0)
{
	EXPECT_NE(r.status, 0);
	EXPECT_EQ(r.out, "");
	std::vector<std::string> lines = lines_of(r.err);
	if (message_lines)
		ASSERT_GE(lines.size(), 1 + message_lines) << "stderr:\n" << r.err;
	else
		ASSERT_EQ(lines.size(), 1u) << "stderr:\n" << r.err;
	EXPECT_EQ(r.err.back(), '\n');
	EXPECT_EQ(lines[0].rfind("qv7042-dts: error: ", 0), 0u) << lines[0];
	EXPECT_NE(lines[0].find(why_part), std::string::npos) << lines[0] << "\nshould say: " << why_part;
}

TEST(Parse, HexDumpOnStdoutAndLogOnStderrMatchTheParse)
{
	parse_result p = parse_file(TOOL_EXAMPLE_DTS);
	ASSERT_EQ(p.rc, 0);
	program_result r = run_tool({ "parse", TOOL_EXAMPLE_DTS });
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_TRUE(p.block == bytes_of_dump(r.out)) << "the dump is not the parse's block";
	EXPECT_EQ(lines_of(r.err), p.log);
}

TEST(Parse, OutputFileHoldsExactlyTheBlock)
{
	parse_result p = parse_file(TOOL_EXAMPLE_DTS);
	tool_result r = run_tool({ "parse", TOOL_EXAMPLE_DTS, "-o", "block.bin" });
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(lines_of(r.err), p.log);
	const std::string &raw = r.files["block.bin"];
	EXPECT_EQ(raw.size(), block_size);
	EXPECT_TRUE(p.block == bytes(raw.begin(), raw.end())) << "the file is not the parse's block";
	EXPECT_EQ(r.after, std::set<std::string>{ "block.bin" }) << "temporary files left";
}

TEST(Parse, FailedRunLeavesNoFileAndKeepsAnOldOne)
{
	tool_result none = run_tool({ "parse", core_fixture("no_chip.dts"), "-o", "block.bin" });
	expect_error(none, "no node");
	EXPECT_TRUE(none.after.empty()) << "left behind: " << *none.after.begin();

	tool_result old = run_tool({ { "parse", core_fixture("two_chips.dts"), "-o", "block.bin" },
				     "",
				     {},
				     { { "block.bin", "old contents" } },
				     {},
				     {} });
	expect_error(old, "2 nodes");
	EXPECT_EQ(old.files["block.bin"], "old contents");
	EXPECT_EQ(old.after, std::set<std::string>{ "block.bin" });
}

TEST(Parse, NodeSelection)
{
	expect_error(run_tool({ "parse", core_fixture("no_chip.dts") }),
		     "no node with compatible \"qv7042,adsp\"");
	expect_error(run_tool({ "parse", core_fixture("two_chips.dts") }),
		     "2 nodes with compatible \"qv7042,adsp\": /first-charger, /second-charger");
	expect_error(run_tool({ "parse", core_fixture("two_chips.dts"), "--node", "/third-charger" }),
		     "/third-charger");

	struct pick {
		std::string path;
		uint32_t gpio_en;
	};
	for (const pick &k : { pick{ "/first-charger", 1 }, pick{ "/second-charger", 2 } }) {
		program_result r = run_tool({ "parse", core_fixture("two_chips.dts"), "--node", k.path });
		ASSERT_EQ(r.status, 0) << r.err;
		EXPECT_EQ(gpio_en_of(bytes_of_dump(r.out)), k.gpio_en) << "gpio_en of " << k.path;
	}
	// --node takes any node, compatible or not; one that is not is named, and
	// a near miss of the chip's compatible as the likely typo.
	program_result r = run_tool({ "parse", core_fixture("no_chip.dts"), "--node", "/wireless-charger" });
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(gpio_en_of(bytes_of_dump(r.out)), 258u) << "gpio_en";
	EXPECT_EQ(r.err.rfind("qv7042-dts: warning: " + core_fixture("no_chip.dts") +
				      ": compatible: is \"qv7043,adsp\" (\"qv7043,adsp\" is likely a typo)",
			      0),
		  0u)
		<< r.err;
}

TEST(Parse, SourceWithIncludeGoesThroughCppWithIncludeDirectories)
{
	tool_call call{ { "parse", "board.dts", "-I", "inc" },
			"",
			{},
			{ { "inc/values.h", "#define CHIP_GPIO_EN 258\n#define CHIP_COMPATIBLE \"qv7042,adsp\"\n" },
			  { "board.dts", "/dts-v1/;\n#include <values.h>\n"
					 "/ { chip { compatible = CHIP_COMPATIBLE; "
					 "gpio_en = <CHIP_GPIO_EN>; }; };\n" } },
			{},
			{} };
	tool_result r = run_tool(call);
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(gpio_en_of(bytes_of_dump(r.out)), 258u) << "gpio_en";

	// cpp's whole message, the line of the missing include in it, and a hint.
	call.args = { "parse", "board.dts" };
	tool_result missing = run_tool(call);
	expect_error(missing, "cpp failed", 2);
	EXPECT_NE(missing.err.find("board.dts:2:10: fatal error: values.h: No such file or directory"),
		  std::string::npos) << missing.err;
	EXPECT_NE(missing.err.find("hint: values.h is in none of the include directories: add -I DIR"),
		  std::string::npos) << missing.err;
}

TEST(Parse, BlobInputGivesTheSameOutputAsItsSource)
{
	program_result c = run_program({ "dtc", "-q", "-I", "dts", "-O", "dtb", "-o", "-", TOOL_EXAMPLE_DTS }, "");
	ASSERT_EQ(c.status, 0) << c.err;
	program_result from_dts = run_tool({ "parse", TOOL_EXAMPLE_DTS });
	program_result from_dtb = run_tool({ { "parse", "board.dtb" }, "", {}, { { "board.dtb", c.out } }, {}, {} });
	ASSERT_EQ(from_dtb.status, 0) << from_dtb.err;
	EXPECT_EQ(from_dtb.out, from_dts.out);
	EXPECT_EQ(from_dtb.err, from_dts.err);

	// A blob with the magic but cut short is refused before any node is read.
	std::string cut = c.out.substr(0, c.out.size() / 2);
	expect_error(run_tool({ { "parse", "cut.dtb" }, "", {}, { { "cut.dtb", cut } }, {}, {} }),
		     "invalid device tree blob");
}

// A source needs cpp and dtc from PATH; without them it is one error line
// naming the program, and the output is not written. A blob needs neither.
TEST(Parse, CompilersMissingFromPath)
{
	program_result c = run_program({ "dtc", "-q", "-I", "dts", "-O", "dtb", "-o", "-", TOOL_EXAMPLE_DTS }, "");
	ASSERT_EQ(c.status, 0) << c.err;
	const std::vector<std::string> no_path = { "PATH=/nonexistent" };

	tool_result source = run_tool({ { "parse", TOOL_EXAMPLE_DTS, "-o", "block.bin" }, "", no_path, {}, {}, {} });
	expect_error(source, "cpp and dtc are not on PATH");
	EXPECT_TRUE(source.after.empty()) << "left behind: " << *source.after.begin();

	tool_result blob = run_tool({ { "parse", "board.dtb", "--log-mask", "0" }, "", no_path,
				      { { "board.dtb", c.out } }, {}, {} });
	EXPECT_EQ(blob.status, 0) << blob.err;
	EXPECT_EQ(blob.out, run_tool({ "parse", TOOL_EXAMPLE_DTS, "--log-mask", "0" }).out);
}

TEST(Parse, LogMaskGatesStderrOnly)
{
	program_result full = run_tool({ "parse", core_fixture("log_order.dts") });
	ASSERT_EQ(full.status, 0) << full.err;
	struct mask_case {
		const char *mask;
		const char *keep; // line prefix kept, or null for none
	};
	for (const mask_case &m : { mask_case{ "0", nullptr }, mask_case{ "1", "<3>" },
				    mask_case{ "4", "<6>" }, mask_case{ "7", "<" } }) {
		program_result r = run_tool({ "parse", core_fixture("log_order.dts"), "--log-mask", m.mask });
		ASSERT_EQ(r.status, 0) << r.err;
		EXPECT_EQ(r.out, full.out) << "--log-mask " << m.mask;
		std::vector<std::string> expected;
		for (const std::string &l : lines_of(full.err))
			if (m.keep && l.rfind(m.keep, 0) == 0)
				expected.push_back(l);
		EXPECT_EQ(lines_of(r.err), expected) << "--log-mask " << m.mask;
	}
}

// The file errors (a missing file, an empty one, a directory, dtc's message,
// an output that cannot be written) are cases of bad_input_test.cpp.
TEST(Parse, CommandLineErrorsAreOneLine)
{
	expect_error(run_tool({ "parse" }), "command line");
	expect_error(run_tool({ "parse", TOOL_EXAMPLE_DTS, "--no-such-option" }), "command line");
	expect_error(run_tool({ "parse", TOOL_EXAMPLE_DTS, "--log-mask", "x" }), "command line");
}
} // namespace
