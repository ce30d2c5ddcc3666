// qv7042-dts parse end to end: the hex dump, -o, --node, node selection,
// .dts through cpp, .dtb input, --log-mask, exit status and the error line.
#include "support.h"

#include "tools/run_program.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Runs the qv7042-dts program with the given arguments, so that the tests can judge it by exit
// status, stdout and stderr alone. Where a run should succeed, bytes_of_dump turns the hex dump
// back into bytes, which are compared with a parse made inside the test process or searched for
// one 32-bit field. Where a run should fail, expect_error checks the status and both streams
// together. Tests that write files use the ToolFiles fixture, whose fresh directory also shows
// what a run left behind.
program_result tool(std::vector<std::string> args)
{
	args.insert(args.begin(), QV7042_DTS_TOOL);
	return run_program(args, "");
}

std::vector<std::string> lines_of(const std::string &text)
{
	std::vector<std::string> lines;
	std::istringstream in(text);
	for (std::string l; std::getline(in, l);)
		lines.push_back(l);
	return lines;
}

// The bytes of a hex dump, checking its form line by line.
bytes bytes_of_dump(const std::string &dump)
{
	// Group 1 is the four-digit offset and group 2 the sixteen bytes, each with its leading space.
	// regex_match needs the whole line to fit, so a short last line or trailing text is refused.
	static const std::regex line(R"(([0-9a-f]{4}):((?: [0-9a-f]{2}){16}))");
	bytes b;
	std::vector<std::string> lines = lines_of(dump);
	EXPECT_EQ(lines.size(), block_size / 16) << "dump lines";
	for (size_t i = 0; i < lines.size(); i++) {
		std::smatch m;
		if (!std::regex_match(lines[i], m, line)) {
			ADD_FAILURE() << "dump line " << i << " has the wrong form: \"" << lines[i] << "\"";
			// ADD_FAILURE does not stop the test, so the empty result keeps a half-read dump from
			// being compared as if it were a block.
			return {};
		}
		// Offsets are hexadecimal and step by 16: the line with index 5 must start with 0050,
		// which is 80.
		EXPECT_EQ(std::stoul(m[1], nullptr, 16), 16 * i) << "offset of dump line " << i;
		std::istringstream hex(m[2].str());
		// The bytes are read as unsigned int because extraction into a char type would take one
		// character, not a hex number.
		for (unsigned int v; hex >> std::hex >> v;)
			b.push_back((unsigned char)v);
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
	// These ASSERTs return from this helper only, not from the calling test. They come before the
	// uses of lines[0] and back(), which need a non-empty stderr.
	if (message_lines)
		ASSERT_GE(lines.size(), 1 + message_lines) << "stderr:\n" << r.err;
	else
		ASSERT_EQ(lines.size(), 1u) << "stderr:\n" << r.err;
	EXPECT_EQ(r.err.back(), '\n');
	// Searching backwards from position 0 can match only at the start, so this is a prefix test.
	EXPECT_EQ(lines[0].rfind("qv7042-dts: error: ", 0), 0u) << lines[0];
	EXPECT_NE(lines[0].find(why_part), std::string::npos) << lines[0] << "\nshould say: " << why_part;
}

// Gives a test its own empty directory, removed with its contents afterwards, so entries() lists
// just what the test and the tool put there.
class ToolFiles : public ::testing::Test {
protected:
	void SetUp() override
	{
		// mkdtemp replaces the six X characters in the string's own buffer, so after the call tmpl
		// holds the real path.
		std::string tmpl = ::testing::TempDir() + "qv7042-tool-XXXXXX";
		ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
		dir = tmpl;
	}
	void TearDown() override
	{
		run_program({ "rm", "-rf", "--", dir }, "");
	}
	std::string write(const std::string &name, const std::string &text)
	{
		std::string path = dir + "/" + name;
		// The unnamed stream is closed at the end of this statement, so the text is on disk before
		// the path is handed to the tool.
		std::ofstream(path, std::ios::binary) << text;
		return path;
	}
	std::vector<std::string> entries()
	{
		std::vector<std::string> names;
		if (DIR *d = opendir(dir.c_str())) {
			// Names come in whatever order the directory gives them, so a caller that expects more
			// than one has to sort them.
			while (dirent *e = readdir(d))
				if (e->d_name[0] != '.')
					names.push_back(e->d_name);
			closedir(d);
		}
		return names;
	}
	std::string dir;
};

TEST(Tool, HexDumpOnStdoutAndLogOnStderrMatchTheParse)
{
	// The reference is the same source parsed in this process: its block must equal the dump and
	// its log lines must equal stderr, line for line.
	chip_parse p = parse_blob(dt_load(QV7042_EXAMPLE_DTS));
	ASSERT_EQ(p.r.rc, 0);
	program_result r = tool({ "parse", QV7042_EXAMPLE_DTS });
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_TRUE(blocks_equal(p.r.block, bytes_of_dump(r.out)));
	EXPECT_EQ(lines_of(r.err), p.r.log);
}

TEST_F(ToolFiles, OutputFileHoldsExactlyTheBlock)
{
	chip_parse p = parse_blob(dt_load(QV7042_EXAMPLE_DTS));
	std::string out = dir + "/block.bin";
	program_result r = tool({ "parse", QV7042_EXAMPLE_DTS, "-o", out });
	ASSERT_EQ(r.status, 0) << r.err;
	// With -o the dump is not printed, while the log still goes to stderr.
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(lines_of(r.err), p.r.log);
	std::vector<char> raw = read_file(out);
	EXPECT_EQ(raw.size(), block_size);
	EXPECT_TRUE(blocks_equal(p.r.block, bytes(raw.begin(), raw.end())));
	EXPECT_EQ(entries(), std::vector<std::string>{ "block.bin" }) << "temporary files left";
}

TEST_F(ToolFiles, FailedRunLeavesNoFileAndKeepsAnOldOne)
{
	std::string out = dir + "/block.bin";
	expect_error(tool({ "parse", fixture_path("no_chip.dts"), "-o", out }), "no node");
	EXPECT_TRUE(entries().empty()) << "left behind: " << join_lines(entries());

	// The second half starts from an existing output file: a failed run must neither empty nor
	// replace it.
	write("block.bin", "old contents");
	expect_error(tool({ "parse", fixture_path("two_chips.dts"), "-o", out }), "2 nodes");
	std::vector<char> raw = read_file(out);
	EXPECT_EQ(std::string(raw.begin(), raw.end()), "old contents");
	EXPECT_EQ(entries(), std::vector<std::string>{ "block.bin" });
}

TEST(Tool, NodeSelection)
{
	expect_error(tool({ "parse", fixture_path("no_chip.dts") }),
		     "no node with compatible \"qv7042,adsp\"");
	expect_error(tool({ "parse", fixture_path("two_chips.dts") }),
		     "2 nodes with compatible \"qv7042,adsp\": /first-charger, /second-charger");
	// Naming a path that is not in the tree is an error too, even though two other nodes would
	// match by compatible.
	expect_error(tool({ "parse", fixture_path("two_chips.dts"), "--node", "/third-charger" }),
		     "/third-charger");

	struct pick {
		std::string path;
		uint32_t gpio_en;
	};
	// The two nodes differ in gpio_en, so the value at offset 100 tells which node was really
	// parsed.
	for (const pick &k : { pick{ "/first-charger", 1 }, pick{ "/second-charger", 2 } }) {
		program_result r = tool({ "parse", fixture_path("two_chips.dts"), "--node", k.path });
		ASSERT_EQ(r.status, 0) << r.err;
		EXPECT_EQ(le32(bytes_of_dump(r.out), 100), k.gpio_en) << "gpio_en of " << k.path;
	}
	// --node takes any node, compatible or not; one that is not is named, and
	// a near miss of the chip's compatible as the likely typo.
	program_result r = tool({ "parse", fixture_path("no_chip.dts"), "--node", "/wireless-charger" });
	ASSERT_EQ(r.status, 0) << r.err;
	// The field is little-endian: 258 is 0x102, stored as 02 01 00 00.
	EXPECT_EQ(le32(bytes_of_dump(r.out), 100), 258u) << "gpio_en";
	EXPECT_EQ(r.err.rfind("qv7042-dts: warning: " + fixture_path("no_chip.dts") +
				      ": compatible: is \"qv7043,adsp\" (\"qv7043,adsp\" is likely a typo)",
			      0),
		  0u)
		<< r.err;
}

TEST_F(ToolFiles, SourceWithIncludeGoesThroughCppWithIncludeDirectories)
{
	mkdir((dir + "/inc").c_str(), 0755);
	write("inc/values.h", "#define CHIP_GPIO_EN 258\n#define CHIP_COMPATIBLE \"qv7042,adsp\"\n");
	// Both the compatible string and the cell come from macros in the header, so the parse finds
	// the node and the value 258 only if cpp ran and found inc/values.h.
	std::string src = write("board.dts", "/dts-v1/;\n#include <values.h>\n"
					     "/ { chip { compatible = CHIP_COMPATIBLE; "
					     "gpio_en = <CHIP_GPIO_EN>; }; };\n");
	program_result r = tool({ "parse", src, "-I", dir + "/inc" });
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(le32(bytes_of_dump(r.out), 100), 258u) << "gpio_en";

	// cpp's whole message, the line of the missing include in it, and a hint.
	program_result missing = tool({ "parse", src });
	// The 2 asks for at least three lines on stderr: the tool's error line and two or more from
	// cpp.
	expect_error(missing, "cpp failed", 2);
	EXPECT_NE(missing.err.find(src + ":2:10: fatal error: values.h: No such file or directory"),
		  std::string::npos) << missing.err;
	EXPECT_NE(missing.err.find("hint: values.h is in none of the include directories: add -I DIR"),
		  std::string::npos) << missing.err;
}

TEST_F(ToolFiles, BlobInputGivesTheSameOutputAsItsSource)
{
	std::string dtb = dir + "/board.dtb";
	// The blob is made by running dtc directly, so the tool's own way of compiling sources has no
	// part in it.
	program_result c = run_program({ "dtc", "-q", "-I", "dts", "-O", "dtb", "-o", dtb, QV7042_EXAMPLE_DTS }, "");
	ASSERT_EQ(c.status, 0) << c.err;
	program_result from_dts = tool({ "parse", QV7042_EXAMPLE_DTS });
	program_result from_dtb = tool({ "parse", dtb });
	ASSERT_EQ(from_dtb.status, 0) << from_dtb.err;
	EXPECT_EQ(from_dtb.out, from_dts.out);
	EXPECT_EQ(from_dtb.err, from_dts.err);

	// A blob with the magic but cut short is refused before any node is read.
	std::vector<char> raw = read_file(dtb);
	// The first half keeps the magic at the start, so the file is still taken for a blob, but the
	// total size in its header is now larger than the file.
	std::string cut = write("cut.dtb", std::string(raw.begin(), raw.begin() + (long)raw.size() / 2));
	expect_error(tool({ "parse", cut }), "invalid device tree blob");
}

TEST(Tool, LogMaskGatesStderrOnly)
{
	program_result full = tool({ "parse", fixture_path("log_order.dts") });
	ASSERT_EQ(full.status, 0) << full.err;
	// Pairs a mask with the level prefix whose lines it lets through: 1 keeps the <3> lines, 4 the
	// <6> lines, and 7 those of both kinds.
	struct mask_case {
		const char *mask;
		const char *keep; // line prefix kept, or null for none
	};
	for (const mask_case &m : { mask_case{ "0", nullptr }, mask_case{ "1", "<3>" },
				    mask_case{ "4", "<6>" }, mask_case{ "7", "<" } }) {
		program_result r = tool({ "parse", fixture_path("log_order.dts"), "--log-mask", m.mask });
		ASSERT_EQ(r.status, 0) << r.err;
		EXPECT_EQ(r.out, full.out) << "--log-mask " << m.mask;
		// The expected log is filtered from the run without a mask, so it also checks that the
		// kept lines stay in their order. A null keep leaves it empty.
		std::vector<std::string> expected;
		for (const std::string &l : lines_of(full.err))
			if (m.keep && l.rfind(m.keep, 0) == 0)
				expected.push_back(l);
		EXPECT_EQ(lines_of(r.err), expected) << "--log-mask " << m.mask;
	}
}

TEST_F(ToolFiles, ErrorsAreOneLineWithWhereAndWhy)
{
	expect_error(tool({ "parse", dir + "/absent.dts" }), dir + "/absent.dts: No such file or directory");
	expect_error(tool({ "parse", dir }), dir + ": no node with compatible"); // an empty live tree
	expect_error(tool({ "parse", write("empty.dts", "") }), "empty file");
	std::string bad = write("bad.dts", "/dts-v1/;\n/ { chip { compatible = \"qv7042,adsp\" }; };\n");
	program_result dtc = tool({ "parse", bad });
	expect_error(dtc, bad + ": dtc failed:", 2);
	EXPECT_NE(dtc.err.find("Error: " + bad + ":2."), std::string::npos) << "dtc names the line:\n" << dtc.err;
	expect_error(tool({ "parse" }), "command line");
	expect_error(tool({ "parse", QV7042_EXAMPLE_DTS, "--no-such-option" }), "command line");
	expect_error(tool({ "parse", QV7042_EXAMPLE_DTS, "--log-mask", "x" }), "command line");

	// An output that cannot be written is opened before the parse runs, so
	// the one error line is all there is; nothing is left behind.
	std::string out = dir + "/no/such/dir/block.bin";
	program_result r = tool({ "parse", fixture_path("log_order.dts"), "-o", out });
	EXPECT_NE(r.status, 0);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(lines_of(r.err),
		  std::vector<std::string>{ "qv7042-dts: error: " + out + ": No such file or directory" });
	// Sorted because directory order is not fixed. The two names are the inputs written earlier in
	// this test.
	std::vector<std::string> left = entries();
	std::sort(left.begin(), left.end());
	EXPECT_EQ(left, (std::vector<std::string>{ "bad.dts", "empty.dts" })) << "only the inputs stay";
}
} // namespace
