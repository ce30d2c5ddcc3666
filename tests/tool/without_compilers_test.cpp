// The tool where cpp or dtc is missing, as on a device: a .dts gives one error
// naming what is missing and the inputs that need neither; those inputs (a
// .dtb, a .dtb with a .dtbo, a live-tree directory; check and decode too)
// give what they give with both programs there.
#include "live_tree_dir.h"
#include "tool_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <fstream>

namespace {
namespace fs = std::filesystem;

std::string host_program(const std::string &name)
{
	program_result r = run_program({ "sh", "-c", "command -v \"$0\"", name }, "");
	EXPECT_EQ(r.status, 0) << name << " is not on the test's PATH";
	return r.out.substr(0, r.out.find('\n'));
}

std::string compiled(const std::vector<std::string> &dtc_args, const std::string &source)
{
	std::vector<std::string> argv = { "dtc", "-q", "-I", "dts", "-O", "dtb", "-o", "-" };
	argv.insert(argv.end(), dtc_args.begin(), dtc_args.end());
	argv.push_back("-");
	program_result r = run_program(argv, source);
	EXPECT_EQ(r.status, 0) << r.err;
	return r.out;
}

std::string file_bytes(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), {});
}

// PATH holds the directories named here, each with links to the programs it
// lists; a .dts source is then refused with the programs that are missing.
struct missing_case {
	const char *name;
	std::vector<std::string> present; // programs linked into the one PATH directory
	const char *said;                 // the error's start, after "<file>: "
};

void PrintTo(const missing_case &c, std::ostream *os)
{
	*os << c.name;
}

const missing_case missing_cases[] = {
	{ "neither", {}, "cpp and dtc are not on PATH" },
	{ "no_dtc", { "cpp" }, "dtc is not on PATH" },
	{ "no_cpp", { "dtc" }, "cpp is not on PATH" },
};

class WithoutCompilers : public testing::TestWithParam<missing_case> {};

TEST_P(WithoutCompilers, SourceIsOneErrorNamingTheMissing)
{
	const missing_case &c = GetParam();
	tool_call call{ { "parse", "board.dts", "-o", "block.bin" }, "", { "PATH=tools" }, {},
			{ "tools" }, {} };
	call.files["board.dts"] = file_bytes(TOOL_EXAMPLE_DTS);
	for (const std::string &p : c.present)
		call.links["tools/" + p] = host_program(p);
	tool_result r = run_tool(call);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, std::string("qv7042-dts: error: board.dts: ") + c.said +
				 ": a .dts source is compiled with cpp and dtc; a .dtb, a .dtbo or a "
				 "live-tree directory (such as /proc/device-tree) needs neither\n");
	EXPECT_EQ(r.after, r.before) << "the run left files behind";
}

INSTANTIATE_TEST_SUITE_P(Path, WithoutCompilers, testing::ValuesIn(missing_cases),
			 [](const auto &info) { return std::string(info.param.name); });

// The inputs that need neither program, each run once with PATH empty of both
// and once as usual: the same status, output and messages.
struct blob_case {
	const char *name;
	std::vector<std::string> args;
};

void PrintTo(const blob_case &c, std::ostream *os)
{
	*os << c.name;
}

const blob_case blob_cases[] = {
	{ "parse_dtb", { "parse", "board.dtb" } },
	{ "parse_dtb_with_dtbo", { "parse", "board.dtb", "--overlay", "tune.dtbo" } },
	{ "parse_live_tree", { "parse", "live" } },
	{ "check_dtb_with_dtbo", { "check", "board.dtb", "--overlay", "tune.dtbo" } },
	{ "check_live_tree", { "check", "live" } },
	{ "node_live_tree", { "node", "live" } },
	{ "decode_block", { "decode", "block.bin" } },
};

class NeedsNeither : public testing::TestWithParam<blob_case> {};

TEST_P(NeedsNeither, SameAsWithThem)
{
	const std::string dtb = compiled({ "-@" }, file_bytes(TOOL_EXAMPLE_DTS));
	const std::string dtbo = compiled({ "-@" }, "/dts-v1/;\n/plugin/;\n"
						    "&wireless_charger { gpio_en = <300>; };\n");
	const fs::path live = fs::path(scratch_dir()) / "without_compilers_live";
	if (!fs::exists(live))
		write_live_tree(std::vector<char>(dtb.begin(), dtb.end()), live.string());
	program_result block = run_tool({ { "parse", "board.dtb", "--format", "bin" }, "",
					  {}, { { "board.dtb", dtb } }, {}, {} });
	ASSERT_EQ(block.status, 0) << block.err;

	tool_call call{ GetParam().args, "", {}, { { "board.dtb", dtb }, { "tune.dtbo", dtbo },
						    { "block.bin", block.out } },
			{}, { { "live", live.string() } } };
	tool_result with = run_tool(call);
	call.env = { "PATH=/nonexistent" };
	tool_result without = run_tool(call);
	EXPECT_EQ(with.status, 0) << with.err;
	EXPECT_FALSE(with.out.empty());
	EXPECT_EQ(without.status, with.status) << without.err;
	EXPECT_EQ(without.out, with.out);
	EXPECT_EQ(without.err, with.err);
}

INSTANTIATE_TEST_SUITE_P(Inputs, NeedsNeither, testing::ValuesIn(blob_cases),
			 [](const auto &info) { return std::string(info.param.name); });
} // namespace
