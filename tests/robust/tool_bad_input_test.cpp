// qv7042-dts handed bad files, run as a program: each case must end with exactly one
// line "qv7042-dts: error: <where>: <why>" on stderr naming the file at fault, a
// non-zero exit status that is not a signal, nothing on stdout, and no file left
// behind in the working directory (no output, no temporary).
#include "tools/dt_input.h"
#include "tools/run_program.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include <gtest/gtest.h>

namespace {
using byte_string = std::string;

// Feeds damaged or unsuitable files to the qv7042-dts program and checks that it fails in one
// uniform way. A table row's setup function writes its files into a fresh directory and returns
// the arguments; the test lists the directory, runs the program, checks status and streams, and
// lists the directory again. Most blob cases start from this small correct tree, compiled once,
// and change one thing in it, so that the planted fault is the only reason to refuse it.
const char good_dts[] = "/dts-v1/;\n/ {\n\twlc@3b {\n\t\tcompatible = \"qv7042,adsp\";\n"
			"\t\tgpio_en = <258>;\n\t};\n};\n";

// Compiled on first use and kept. Callers get a copy, so a case may cut or patch it without
// changing what the next case starts from.
byte_string good_dtb()
{
	static const byte_string dtb = [] {
		std::vector<char> data = dt_compile_text("good_dts", good_dts).data;
		return byte_string(data.begin(), data.end());
	}();
	return dtb;
}

void write_file(const std::string &path, const byte_string &bytes)
{
	std::ofstream(path, std::ios::binary) << bytes;
}

// Header words of a flattened tree are big-endian, at these byte offsets.
enum header_word { totalsize = 4, off_dt_struct = 8, off_dt_strings = 12, off_mem_rsvmap = 16,
		   version = 20, last_comp_version = 24, size_dt_strings = 32, size_dt_struct = 36 };

// Returns the good blob with the given words overwritten, highest byte first. Setting
// last_comp_version to 99 writes 00 00 00 63 at bytes 24 to 27. The rest stays as dtc made it.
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

// Lets a case place a value relative to the real end of the blob, such as 64 bytes past it,
// whatever size dtc gave it.
uint32_t good_totalsize()
{
	return (uint32_t)good_dtb().size();
}

// One kind of bad input. It needs a setup function rather than fixed arguments because the
// directory is known only when the test runs.
struct bad_input_case {
	const char *name;
	// Writes the case's files into dir; returns the arguments after the program name.
	std::vector<std::string> (*setup)(const std::string &dir);
	const char *at_fault; // the file the error line must name, relative to dir
	// The error line is followed by dtc's or cpp's own message, whose first
	// line names the same file (the compilers' messages are passed on whole).
	bool compiler_message = false;
};

void PrintTo(const bad_input_case &c, std::ostream *os)
{
	*os << c.name;
}

// The output is placed in the watched directory, so an out.bin written by a run that should have
// failed shows up in the second listing.
std::vector<std::string> parse_args(const std::string &dir, const std::string &input)
{
	return { "parse", dir + "/" + input, "-o", dir + "/out.bin" };
}

std::vector<std::string> parse_of(const std::string &dir, const byte_string &bytes)
{
	write_file(dir + "/in.dtb", bytes);
	return parse_args(dir, "in.dtb");
}

std::vector<std::string> parse_source(const std::string &dir, const std::string &source)
{
	write_file(dir + "/in.dts", source);
	return parse_args(dir, "in.dts");
}

// Writes a block of the given size. The content is a plain filler, since these cases turn on the
// length alone.
std::vector<std::string> decode_of(const std::string &dir, size_t size)
{
	write_file(dir + "/block.bin", byte_string(size, '\x5a'));
	return { "decode", dir + "/block.bin" };
}

const bad_input_case cases[] = {
	{ "missing_file", [](const std::string &d) { return parse_args(d, "missing.dtb"); },
	  "missing.dtb" },
	{ "directory",
	  [](const std::string &d) {
		  // The directory is left empty. The tool reads a directory as a live tree, and this one
		  // has no node to choose.
		  mkdir((d + "/tree").c_str(), 0755);
		  return parse_args(d, "tree");
	  },
	  "tree" },
	{ "empty_file", [](const std::string &d) { return parse_of(d, ""); }, "in.dtb" },
	{ "truncated_in_header", [](const std::string &d) { return parse_of(d, good_dtb().substr(0, 20)); },
	  "in.dtb" },
	{ "truncated_in_structure",
	  [](const std::string &d) { return parse_of(d, good_dtb().substr(0, good_dtb().size() / 2)); },
	  "in.dtb" },
	{ "wrong_magic",
	  [](const std::string &d) {
		  byte_string b = good_dtb();
		  // A flattened tree starts with the bytes d0 0d fe ed. Changing the first one leaves the
		  // rest of the file intact but no longer recognisable as a blob.
		  b[0] = '\x0d';
		  return parse_of(d, b);
	  },
	  "in.dtb" },
	{ "totalsize_beyond_the_file",
	  [](const std::string &d) { return parse_of(d, with_header_word(totalsize, good_totalsize() + 64)); },
	  "in.dtb" },
	{ "totalsize_inside_the_header",
	  [](const std::string &d) { return parse_of(d, with_header_word(totalsize, 16)); }, "in.dtb" },
	{ "structure_offset_beyond_the_end",
	  [](const std::string &d) {
		  // Eight bytes past the end of the file, so the structure block would start outside the
		  // data.
		  return parse_of(d, with_header_word(off_dt_struct, good_totalsize() + 8));
	  },
	  "in.dtb" },
	{ "structure_size_wraps_around",
	  [](const std::string &d) { return parse_of(d, with_header_word(size_dt_struct, 0xfffffff0)); },
	  "in.dtb" },
	{ "strings_offset_beyond_the_end",
	  [](const std::string &d) { return parse_of(d, with_header_word(off_dt_strings, 0xfffffff8)); },
	  "in.dtb" },
	{ "strings_size_beyond_the_end",
	  [](const std::string &d) {
		  // The size alone would still fit the file, but the strings start after the header, so
		  // offset plus size runs past the end.
		  return parse_of(d, with_header_word(size_dt_strings, good_totalsize()));
	  },
	  "in.dtb" },
	{ "reserve_map_inside_the_header",
	  [](const std::string &d) { return parse_of(d, with_header_word(off_mem_rsvmap, 4)); }, "in.dtb" },
	{ "version_too_old",
	  [](const std::string &d) { return parse_of(d, with_header_word(version, 1)); }, "in.dtb" },
	// A layout before version 16 crashed libfdt's whole-tree check (found by fuzzing).
	{ "version_before_16",
	  [](const std::string &d) {
		  // The last compatible version is lowered as well. dtc writes 16 there, and a version of
		  // 15 below it would make the header contradict itself, so the old layout would not be
		  // what is tested.
		  return parse_of(d, with_header_words({ { version, 15 }, { last_comp_version, 2 } }));
	  },
	  "in.dtb" },
	{ "version_3",
	  [](const std::string &d) {
		  return parse_of(d, with_header_words({ { version, 3 }, { last_comp_version, 2 } }));
	  },
	  "in.dtb" },
	{ "incompatible_version",
	  [](const std::string &d) { return parse_of(d, with_header_word(last_comp_version, 99)); },
	  "in.dtb" },
	{ "dts_syntax_error",
	  [](const std::string &d) {
		  // The cell list is never closed before the semicolon, so dtc fails and adds its own
		  // message. That is why this row sets compiler_message.
		  return parse_source(d, "/dts-v1/;\n/ {\n\twlc { compatible = \"qv7042,adsp\"; gpio_en = <1 ;\n};\n");
	  },
	  "in.dts", true },
	{ "no_matching_node",
	  [](const std::string &d) {
		  return parse_source(d, "/dts-v1/;\n/ {\n\twlc { compatible = \"other,chip\"; };\n};\n");
	  },
	  "in.dts" },
	{ "several_matching_nodes",
	  [](const std::string &d) {
		  // Both nodes match and no --node is given, so the tool has to refuse instead of picking
		  // one.
		  return parse_source(d, "/dts-v1/;\n/ {\n\ta { compatible = \"qv7042,adsp\"; };\n"
					 "\tb { compatible = \"qv7042,adsp\"; };\n};\n");
	  },
	  "in.dts" },
	{ "node_path_not_in_the_tree",
	  [](const std::string &d) {
		  std::vector<std::string> args = parse_source(d, good_dts);
		  // The node exists, but directly under the root as /wlc@3b. The input file is the one to
		  // be named, because the path is looked up in it.
		  args.insert(args.end(), { "--node", "/soc/wlc@3b" });
		  return args;
	  },
	  "in.dts" },
	{ "overlay_missing",
	  [](const std::string &d) {
		  std::vector<std::string> args = parse_source(d, good_dts);
		  // The base tree is good here and in the next two cases, so the error must name the
		  // overlay and not the input.
		  args.insert(args.end(), { "--overlay", d + "/missing.dtbo" });
		  return args;
	  },
	  "missing.dtbo" },
	{ "overlay_that_is_a_plain_tree",
	  [](const std::string &d) {
		  std::vector<std::string> args = parse_source(d, good_dts);
		  // A valid blob that was not built as an overlay: reading it succeeds, and only applying
		  // it can fail.
		  write_file(d + "/plain.dtb", good_dtb());
		  args.insert(args.end(), { "--overlay", d + "/plain.dtb" });
		  return args;
	  },
	  "plain.dtb" },
	{ "overlay_whose_target_is_not_in_the_base",
	  [](const std::string &d) {
		  std::vector<std::string> args = parse_source(d, good_dts);
		  // With /plugin/ dtc accepts a reference to an unknown label and leaves it to be resolved
		  // later. So the overlay compiles, and the fault appears only when it meets a base
		  // without that label.
		  write_file(d + "/ovl.dts", "/dts-v1/;\n/plugin/;\n&nowhere { x = <1>; };\n");
		  args.insert(args.end(), { "--overlay", d + "/ovl.dts" });
		  return args;
	  },
	  "ovl.dts" },
	{ "live_tree_with_a_property_that_cannot_be_read",
	  [](const std::string &d) {
		  mkdir((d + "/live").c_str(), 0755);
		  mkdir((d + "/live/wlc@3b").c_str(), 0755);
		  // The length 12 takes in the terminating zero after the 11 characters, as a device tree
		  // string property has it.
		  write_file(d + "/live/wlc@3b/compatible", std::string("qv7042,adsp", 12));
		  // A dangling link is listed in the directory but cannot be opened. Unlike removed read
		  // permission, this also holds when the tests run as root.
		  symlink("no-such-target", (d + "/live/wlc@3b/gpio_en").c_str());
		  return parse_args(d, "live");
	  },
	  "live/wlc@3b/gpio_en" },
	// The parse itself would succeed here; the output is opened before it runs,
	// so stderr holds nothing but the error, log or not.
	{ "output_in_a_missing_directory",
	  [](const std::string &d) {
		  write_file(d + "/in.dts", good_dts);
		  return std::vector<std::string>{ "parse", d + "/in.dts", "-o",
						   d + "/no/such/dir/out.bin" };
	  },
	  "no/such/dir/out.bin" },
	{ "output_onto_a_directory",
	  [](const std::string &d) {
		  write_file(d + "/in.dts", good_dts);
		  // Made during setup, so the first listing already contains it and it does not count as
		  // left behind.
		  mkdir((d + "/out").c_str(), 0755);
		  return std::vector<std::string>{ "parse", d + "/in.dts", "-o",
						   d + "/out" };
	  },
	  "out" },
	{ "decode_block_one_byte_short", [](const std::string &d) { return decode_of(d, 1103); },
	  "block.bin" },
	{ "decode_block_one_byte_long", [](const std::string &d) { return decode_of(d, 1105); },
	  "block.bin" },
	{ "decode_empty_block", [](const std::string &d) { return decode_of(d, 0); }, "block.bin" },
};

// Every entry below dir, as paths relative to it.
std::set<std::string> listing(const std::string &dir, const std::string &rel = "")
{
	// Walks the directory tree by calling itself with the relative path, so results read like
	// live/wlc@3b/gpio_en. A directory that cannot be opened adds nothing.
	std::set<std::string> names;
	DIR *d = opendir((dir + "/" + rel).c_str());
	if (!d)
		return names;
	while (dirent *e = readdir(d)) {
		std::string n = e->d_name;
		// Only the two standard entries are skipped. Other names starting with a dot are kept, so
		// a hidden temporary file is noticed too.
		if (n == "." || n == "..")
			continue;
		std::string path = rel.empty() ? n : rel + "/" + n;
		names.insert(path);
		// A symbolic link has a type of its own, so it is listed but not followed.
		if (e->d_type == DT_DIR)
			for (const std::string &sub : listing(dir, path))
				names.insert(sub);
	}
	closedir(d);
	return names;
}

// A final newline does not produce an extra empty line, and text without one still yields its last
// line. Empty lines in between are kept, so they count against the limit of one error line.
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

bool tool_has_subcommand(const std::string &name)
{
	// Asking for the subcommand's help needs no input file, so the status depends on whether the
	// subcommand is known.
	return run_program({ QV7042_DTS_TOOL, name, "--help" }, "").status == 0;
}

class tool_bad_input : public ::testing::TestWithParam<bad_input_case> {
protected:
	void SetUp() override
	{
		// Checked first, so that a missing or failing dtc is reported as such and not as a
		// puzzling failure in the blob cases.
		ASSERT_FALSE(good_dtb().empty()) << "dtc could not compile the good tree";
		const char *tmp = getenv("TMPDIR");
		std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv7042-bad-input-XXXXXX";
		ASSERT_NE(mkdtemp(tmpl.data()), nullptr) << tmpl << ": " << strerror(errno);
		dir = tmpl;
	}
	void TearDown() override
	{
		// When SetUp stops early, TearDown still runs with dir empty, and then there is nothing to
		// remove.
		if (!dir.empty())
			run_program({ "rm", "-rf", "--", dir }, "");
	}
	std::string dir;
};

TEST_P(tool_bad_input, one_error_line_nonzero_status_no_output)
{
	const bad_input_case &c = GetParam();
	std::vector<std::string> args = c.setup(dir);
	if (args[0] == "decode" && !tool_has_subcommand("decode"))
		GTEST_SKIP() << "qv7042-dts has no decode subcommand in this build";
	// Taken after setup and before the run, so the case's own files are part of the comparison.
	std::set<std::string> before = listing(dir);

	args.insert(args.begin(), QV7042_DTS_TOOL);
	program_result r = run_program(args, "");

	EXPECT_NE(r.status, 0) << "exit status";
	// A status of 128 or more stands for a signal, its number being the status minus 128. A crash
	// is non-zero too, so the check above would let it pass.
	EXPECT_LT(r.status, 128) << "killed by signal " << r.status - 128 << "; stderr:\n" << r.err;
	EXPECT_EQ(r.out, "") << "stdout";
	std::vector<std::string> err = lines_of(r.err);
	if (c.compiler_message) {
		ASSERT_GE(err.size(), 2u) << "no compiler message; stderr:\n" << r.err;
		// The tool may speak only once: the lines after the first belong to dtc or cpp and must
		// not carry the tool's prefix.
		for (size_t i = 1; i < err.size(); i++)
			EXPECT_EQ(err[i].rfind("qv7042-dts:", 0), std::string::npos) << err[i];
		EXPECT_NE(err[1].find(dir + "/" + c.at_fault + ":"), std::string::npos)
			<< "the compiler's message does not name the file: " << err[1];
	} else {
		ASSERT_EQ(err.size(), 1u) << "stderr lines; stderr:\n" << r.err;
	}
	// For missing_file this gives the full path of missing.dtb followed by a colon and a space.
	// The next check needs more text after it, since the prefix alone gives no reason.
	const std::string prefix = "qv7042-dts: error: " + dir + "/" + c.at_fault + ": ";
	EXPECT_EQ(err[0].compare(0, prefix.size(), prefix), 0)
		<< "error line: " << err[0] << "\nexpected it to start with: " << prefix;
	EXPECT_GT(err[0].size(), prefix.size()) << "the error gives no reason";
	EXPECT_EQ(r.err.back(), '\n') << "the error line is not ended";

	std::set<std::string> after = listing(dir);
	// No new names plus an equal count means the two listings are the same, so the run neither
	// added nor removed an entry.
	for (const std::string &name : after)
		EXPECT_TRUE(before.count(name)) << "left behind: " << name;
	EXPECT_EQ(after.size(), before.size()) << "files removed by the tool";
}

// The row's name becomes part of the test's name, so it must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(cases, tool_bad_input, ::testing::ValuesIn(cases),
			 [](const ::testing::TestParamInfo<bad_input_case> &i) { return i.param.name; });
} // namespace
