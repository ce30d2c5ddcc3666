// A live tree with --node given as a path is read along that path only: every
// command gives what it gives on the .dtb the tree was made from (the input's
// name aside), found, not found, disabled or by a path without unit
// addresses, and a file elsewhere in the tree that cannot be read does not
// stop it, while a run that must search the whole tree still reads all of it.
#include "live_tree_dir.h"
#include "tool_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <sys/stat.h>

namespace {
namespace fs = std::filesystem;

const char dtb_name[] = "tree.dtb";
const char dir_name[] = "tree.dir";

// The base fixture, one finding planted in its chip, a disabled bus with a
// second chip and a node that has nothing to do with the chip.
const std::string &tree_dtb()
{
	static const std::string dtb = [] {
		std::string dts = write_scratch("live_paths.dts",
			"/include/ \"" + fixture("base.dts") + "\"\n"
			"/ {\n"
			"\tbus@2000 {\n\t\tstatus = \"disabled\";\n"
			"\t\twireless-charger@3b {\n\t\t\tcompatible = \"qv7042,adsp\";\n"
			"\t\t\tgpio_en = <7>;\n\t\t};\n\t};\n"
			"\tother {\n\t\tjunk = <1>;\n\t};\n"
			"};\n"
			"&wlc {\n\tgpio_en_vaild_val = <1>;\n};\n");
		program_result r = run_program({ "dtc", "-q", "-@", "-I", "dts", "-O", "dtb", "-o", "-", dts }, "");
		EXPECT_EQ(r.status, 0) << r.err;
		return r.out;
	}();
	return dtb;
}

// What stands elsewhere in the tree, in place of a property file, that the
// tool cannot or must not read.
enum class unreadable { none, dangling_link, fifo };

std::string tree_dir(unreadable broken)
{
	const char *const names[] = { "live_paths", "live_paths_link", "live_paths_fifo" };
	fs::path dir = fs::path(scratch_dir()) / names[(int)broken];
	if (!fs::exists(dir)) {
		write_live_tree(std::vector<char>(tree_dtb().begin(), tree_dtb().end()), dir.string());
		fs::path file = dir / "other" / "unreadable";
		if (broken == unreadable::dangling_link)
			fs::create_symlink("no-such-target", file);
		if (broken == unreadable::fifo && mkfifo(file.c_str(), 0600) != 0)
			ADD_FAILURE() << "mkfifo " << file << ": " << strerror(errno);
	}
	return dir.string();
}

// The input goes after the command, and also where args holds "INPUT" (diff's
// second side).
tool_result run_on(const std::vector<std::string> &args, const std::string &input,
		   unreadable broken = unreadable::none)
{
	std::vector<std::string> argv = { args[0], input };
	for (size_t i = 1; i < args.size(); i++)
		argv.push_back(args[i] == "INPUT" ? input : args[i]);
	return run_tool({ argv, "", {}, { { dtb_name, tree_dtb() } }, {},
			  { { dir_name, tree_dir(broken) } } });
}

std::string dir_as_dtb(std::string text)
{
	for (size_t at; (at = text.find(dir_name)) != std::string::npos;)
		text.replace(at, sizeof(dir_name) - 1, dtb_name);
	return text;
}

std::string sorted_lines(const std::string &text)
{
	std::vector<std::string> lines;
	for (size_t at = 0; at < text.size();) {
		size_t end = text.find('\n', at);
		end = end == std::string::npos ? text.size() : end + 1;
		lines.push_back(text.substr(at, end - at));
		at = end;
	}
	std::sort(lines.begin(), lines.end());
	std::string out;
	for (const std::string &l : lines)
		out += l;
	return out;
}

struct path_case {
	const char *name;
	std::vector<std::string> args; // the command, then what follows the input
	int status;                    // on the .dtb
	bool name_order = false;       // node's lines: a live tree keeps no property order
};

void PrintTo(const path_case &c, std::ostream *os)
{
	*os << c.name;
}

const std::string chip = "/i2c@1000/wireless-charger@3b";
const path_case path_cases[] = {
	{ "parse", { "parse", "--node", chip, "--log-mask", "7" }, 0 },
	{ "parse_json", { "parse", "--node", chip, "--format", "json" }, 0 },
	{ "check", { "check", "--node", chip }, 1 },
	{ "check_json", { "check", "--node", chip, "--format", "json" }, 1 },
	{ "node", { "node", "--node", chip }, 0, true },
	{ "without_unit_addresses", { "parse", "--node", "/i2c/wireless-charger" }, 0 },
	{ "repeated_slashes", { "check", "--node", "//i2c@1000//wireless-charger@3b/" }, 1 },
	{ "under_a_disabled_bus", { "check", "--node", "/bus@2000/wireless-charger@3b" }, 1 },
	{ "not_a_chip", { "parse", "--node", "/other" }, 0 },
	{ "no_such_node", { "parse", "--node", "/i2c@1000/wireless-charger@3c" }, 2 },
	{ "no_such_bus", { "check", "--node", "/i2c@9000/wireless-charger@3b" }, 2 },
	{ "by_label", { "check", "--node", "wlc" }, 1 },
	{ "by_compatible", { "check" }, 1 },
	{ "diff_of_two_sides", { "diff", "INPUT", "--node", chip }, 0 },
	{ "diff_no_such_node", { "diff", "INPUT", "--node", "/i2c@1000/wireless-charger@3c" }, 2 },
	{ "diff_against_a_disabled_one", { "diff", "INPUT", "--node", "/bus@2000/wireless-charger@3b" }, 0 },
};

class LiveTreePath : public testing::TestWithParam<path_case> {};

TEST_P(LiveTreePath, GivesWhatTheBlobGives)
{
	const path_case &c = GetParam();
	tool_result dtb = run_on(c.args, dtb_name);
	ASSERT_EQ(dtb.status, c.status) << dtb.out << dtb.err;
	tool_result dir = run_on(c.args, dir_name);
	EXPECT_EQ(dir.status, dtb.status) << dir.err;
	EXPECT_EQ(c.name_order ? sorted_lines(dir_as_dtb(dir.out)) : dir_as_dtb(dir.out),
		  c.name_order ? sorted_lines(dtb.out) : dtb.out);
	EXPECT_EQ(dir_as_dtb(dir.err), dtb.err);
}

INSTANTIATE_TEST_SUITE_P(Nodes, LiveTreePath, testing::ValuesIn(path_cases),
			 [](const auto &info) { return std::string(info.param.name); });

// Only a node chosen by its path is read alone, by every command, diff's
// sides too: by compatible or by label the tool reads the whole tree and
// stops at the file it cannot read.
struct broken_case {
	const char *name;
	std::vector<std::string> args;
	bool reads_all;
	unreadable broken = unreadable::dangling_link;
};

void PrintTo(const broken_case &c, std::ostream *os)
{
	*os << c.name;
}

const broken_case broken_cases[] = {
	{ "parse_by_path", { "parse", "--node", chip, "--log-mask", "7" }, false },
	{ "check_by_path", { "check", "--node", chip }, false },
	{ "diff_by_path", { "diff", "INPUT", "--node", chip }, false },
	{ "parse_by_compatible", { "parse" }, true },
	{ "check_by_label", { "check", "--node", "wlc" }, true },
	{ "diff_by_compatible", { "diff", "INPUT" }, true },
	{ "parse_by_path_fifo", { "parse", "--node", chip, "--log-mask", "7" }, false, unreadable::fifo },
	{ "diff_by_path_fifo", { "diff", "INPUT", "--node", chip }, false, unreadable::fifo },
	{ "diff_by_path_fifo_json", { "diff", "INPUT", "--node", chip, "--format", "json" }, false,
	  unreadable::fifo },
	{ "parse_by_compatible_fifo", { "parse" }, true, unreadable::fifo },
	{ "diff_by_label_fifo", { "diff", "INPUT", "--node", "wlc" }, true, unreadable::fifo },
};

class LiveTreeUnreadable : public testing::TestWithParam<broken_case> {};

TEST_P(LiveTreeUnreadable, StopsOnlyWhatReadsIt)
{
	const broken_case &c = GetParam();
	tool_result dir = run_on(c.args, dir_name, c.broken);
	if (c.reads_all) {
		EXPECT_EQ(dir.status, 2);
		EXPECT_EQ(dir.out, "");
		EXPECT_EQ(dir.err.rfind(std::string("qv7042-dts: error: ") + dir_name + "/other/unreadable: ", 0), 0u)
			<< dir.err;
		return;
	}
	tool_result dtb = run_on(c.args, dtb_name);
	EXPECT_EQ(dir.status, dtb.status) << dir.err;
	EXPECT_EQ(dir_as_dtb(dir.out), dtb.out);
	EXPECT_EQ(dir_as_dtb(dir.err), dtb.err);
}

INSTANTIATE_TEST_SUITE_P(Files, LiveTreeUnreadable, testing::ValuesIn(broken_cases),
			 [](const auto &info) { return std::string(info.param.name); });
// An overlay's live tree: the warning on a node inside a fragment names the
// fragment's target from the root's __fixups__, which is read with the path.
TEST(LiveTreePathOverlay, NamesTheFragmentsTarget)
{
	program_result dtbo = run_program({ "dtc", "-q", "-@", "-I", "dts", "-O", "dtb", "-o", "-", "-" },
					  "/dts-v1/;\n/plugin/;\n&i2c3 {\n\twireless-charger@3b {\n"
					  "\t\tcompatible = \"qv7042,adsp\";\n\t\tgpio_en = <5>;\n\t};\n};\n");
	ASSERT_EQ(dtbo.status, 0) << dtbo.err;
	fs::path dir = fs::path(scratch_dir()) / "live_paths_overlay";
	if (!fs::exists(dir))
		write_live_tree(std::vector<char>(dtbo.out.begin(), dtbo.out.end()), dir.string());
	const std::vector<std::string> args = { "--node", "/fragment@0/__overlay__/wireless-charger@3b",
						"--log-mask", "0" };
	auto run = [&](const std::string &input) {
		std::vector<std::string> argv = { "parse", input };
		argv.insert(argv.end(), args.begin(), args.end());
		return run_tool({ argv, "", {}, { { dtb_name, dtbo.out } }, {}, { { dir_name, dir.string() } } });
	};
	tool_result from_dtb = run(dtb_name), from_dir = run(dir_name);
	ASSERT_EQ(from_dtb.status, 0) << from_dtb.err;
	ASSERT_NE(from_dtb.err.find("target <&i2c3>"), std::string::npos) << from_dtb.err;
	EXPECT_EQ(from_dir.status, 0) << from_dir.err;
	EXPECT_EQ(from_dir.out, from_dtb.out);
	EXPECT_EQ(dir_as_dtb(from_dir.err), from_dtb.err);
}
} // namespace
