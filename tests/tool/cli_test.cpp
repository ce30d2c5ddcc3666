// The subcommands run as a program: output forms, exit statuses, the error
// line, and --help with examples.
#include "tool_support.h"
#include "tools/block/block_output.h"
#include "tools/block/decode.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {
// Holds the contract of a failed run: status 2, nothing on stdout, and on stderr a single line
// with the program's prefix and the reason. The checks are EXPECTs, so a failure is reported and
// the caller goes on.
void expect_error(const program_result &r, const std::string &why)
{
	EXPECT_EQ(r.status, 2) << r.err;
	EXPECT_EQ(r.out, "") << "no partial output on an error";
	// With position 0, rfind can match only at the very start, so this is a prefix test.
	EXPECT_EQ(r.err.rfind("qv7042-dts: error: ", 0), 0u) << r.err;
	EXPECT_NE(r.err.find(why), std::string::npos) << "\"" << why << "\" not in: " << r.err;
	EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST(Cli, ParseFormats)
{
	std::string base = fixture("base.dts");
	std::vector<unsigned char> block = block_of(base);

	// The expected dump comes from write_hex_dump in this process, so the test pins that the
	// program prints that text unchanged, not how the dump is laid out.
	program_result hex = run_tool({ "parse", base, "--log-mask", "0" });
	std::ostringstream want_hex;
	write_hex_dump(want_hex, block);
	EXPECT_EQ(hex.status, 0);
	EXPECT_EQ(hex.out, want_hex.str());
	// Without --format, parse prints the hex form.
	EXPECT_EQ(run_tool({ "parse", base, "--log-mask", "0", "--format", "hex" }).out, hex.out);

	program_result bin = run_tool({ "parse", base, "--format", "bin", "--log-mask", "0" });
	EXPECT_EQ(bin.status, 0);
	// Built from iterators, the string keeps zero bytes and the full length, which a C string
	// would cut short.
	EXPECT_EQ(bin.out, std::string(block.begin(), block.end()));

	// Here the log mask is left at its default, so the log is written while stdout must still
	// parse as JSON on its own.
	program_result json = run_tool({ "parse", base, "--format", "json" });
	EXPECT_EQ(json.status, 0);
	EXPECT_EQ(ordered_json::parse(json.out), decode_json(block));
	EXPECT_NE(json.err.find("qv7042_adsp_parse_dts size " + std::to_string(layout_block_size())),
		  std::string::npos)
		<< "the log still goes to stderr";

	expect_error(run_tool({ "parse", base, "--format", "yaml" }), "command line");
	// A file output together with the JSON form is refused as a command line error.
	expect_error(run_tool({ "parse", base, "--format", "json", "-o", scratch_dir() + "/x.bin" }),
		     "command line");
}

TEST(Cli, DecodeOfAParsedBlockFile)
{
	std::string out = scratch_dir() + "/cli_block.bin";
	ASSERT_EQ(run_tool({ "parse", fixture("base.dts"), "-o", out, "--log-mask", "0" }).status, 0);
	program_result json = run_tool({ "decode", out, "--format", "json" });
	EXPECT_EQ(json.status, 0) << json.err;
	EXPECT_EQ(ordered_json::parse(json.out), decode_json(block_of(fixture("base.dts"))));

	program_result text = run_tool({ "decode", out });
	EXPECT_EQ(text.status, 0) << text.err;
	EXPECT_NE(text.out.find("tx_fod_fop                       1350"), std::string::npos)
		<< text.out;

	// A block file of another size is a case of bad_input_test.cpp.
	expect_error(run_tool({ "decode", scratch_dir() + "/absent.bin" }),
		     "absent.bin: No such file or directory");
}

TEST(Cli, CheckExitStatusAndJson)
{
	// The statuses of check: 0 without findings, 1 with findings, 2 when the tree could not be
	// checked at all.
	program_result clean = run_tool({ "check", fixture("base.dts") });
	EXPECT_EQ(clean.status, 0) << clean.out;
	EXPECT_NE(clean.out.find("no findings"), std::string::npos) << clean.out;

	program_result broken = run_tool({ "check", fixture("typos.dts"), "--format", "json" });
	EXPECT_EQ(broken.status, 1) << broken.err;
	ordered_json j = ordered_json::parse(broken.out);
	// Must stop the test when it fails: over an empty list the loop below would pass without
	// checking anything.
	ASSERT_FALSE(j.at("findings").empty());
	EXPECT_EQ(j.at("node"), "/i2c@1000/wireless-charger@3b");
	for (const ordered_json &f : j.at("findings")) {
		EXPECT_TRUE(f.at("property").is_string()) << f.dump();
		EXPECT_TRUE(f.at("severity") == "error" || f.at("severity") == "warning") << f.dump();
		EXPECT_TRUE(f.at("message").is_string()) << f.dump();
	}

	program_result text = run_tool({ "check", fixture("typos.dts") });
	EXPECT_EQ(text.status, 1);
	EXPECT_NE(text.out.find("warning: gpio_en_vaild_val: "), std::string::npos) << text.out;
	EXPECT_NE(text.out.find("did you mean gpio_en_valid_val?"), std::string::npos) << text.out;

	expect_error(run_tool({ "check", scratch_dir() + "/absent.dts" }), "No such file or directory");
	std::string bad = write_scratch("bad.dts", "/dts-v1/; / { x = <1>; ");
	program_result dtc = run_tool({ "check", bad });
	EXPECT_EQ(dtc.status, 2);
	EXPECT_EQ(dtc.out, "");
	EXPECT_EQ(dtc.err.rfind("qv7042-dts: error: " + bad + ": dtc failed:\nError: " + bad + ":1.", 0), 0u)
		<< "the error line, then dtc's whole message:\n" << dtc.err;
	expect_error(run_tool({ "check", fixture("base.dts"), "--node", "/nowhere" }), "node /nowhere");
}

TEST(Cli, DiffOfTreesAndBlocks)
{
	std::string base = fixture("base.dts");
	// 0x3c is 60, the value on the + side below; the base tree has 59.
	std::string changed = base_with("cli_diff", "i2c_reg = <0x3c>;");
	std::string block = scratch_dir() + "/cli_diff.bin";
	ASSERT_EQ(run_tool({ "parse", base, "-o", block, "--log-mask", "0" }).status, 0);

	// A tree and the block parsed from it compare as equal, so the two sides need not be of the
	// same kind.
	program_result same = run_tool({ "diff", base, block });
	EXPECT_EQ(same.status, 0) << same.err;
	EXPECT_EQ(same.out, "");

	program_result d = run_tool({ "diff", block, changed });
	EXPECT_EQ(d.status, 1) << d.err;
	// The first argument is the - side. The whole output is compared, so a second differing field
	// would fail the test.
	EXPECT_EQ(d.out, "--- " + block + "\n+++ " + changed + "\n   152  i2c_reg\n        - 59\n        + 60\n");

	program_result j = run_tool({ "diff", base, changed, "--format", "json" });
	EXPECT_EQ(j.status, 1);
	ordered_json dj = ordered_json::parse(j.out).at("differences");
	ASSERT_EQ(dj.size(), 1u);
	EXPECT_EQ(dj[0].at("field"), "i2c_reg");
	EXPECT_EQ(dj[0].at("offset"), 152);

	// 100 bytes are too few for a block. The status is 2, distinct from the 1 that means
	// differences were found.
	std::string short_file = write_scratch("diff_short.bin", std::string(100, '\1'));
	program_result e = run_tool({ "diff", base, short_file });
	EXPECT_EQ(e.status, 2);
	EXPECT_EQ(e.out, "");
}

TEST(Cli, HelpWithExamples)
{
	// The first element spells out its type because the element type of the braced list is deduced
	// from it; the bare braces after it convert to that type.
	for (std::vector<std::string> args :
	     { std::vector<std::string>{ "--help" }, { "parse", "--help" }, { "decode", "--help" },
	       { "check", "--help" }, { "diff", "--help" }, { "node", "--help" } }) {
		program_result r = run_tool(args);
		EXPECT_EQ(r.status, 0) << args[0];
		EXPECT_NE(r.out.find("Examples:"), std::string::npos) << args[0] << ":\n" << r.out;
		EXPECT_NE(r.out.find("qv7042-dts "), std::string::npos) << args[0];
	}
	EXPECT_NE(run_tool({ "check", "--help" }).out.find("Exit status"), std::string::npos);
}

// --version alone is answered before the command line's parser is built; it
// must print what that parser prints for --version among other words.
TEST(Cli, VersionAloneAsTheParserPrintsIt)
{
	program_result alone = run_tool({ "--version" });
	EXPECT_EQ(alone.status, 0);
	EXPECT_EQ(alone.err, "");
	EXPECT_EQ(alone.out.rfind("qv7042-dts ", 0), 0u) << alone.out;
	// back() on an empty string is undefined, so the test stops here first.
	ASSERT_FALSE(alone.out.empty());
	EXPECT_EQ(alone.out.back(), '\n');
	for (std::vector<std::string> args : { std::vector<std::string>{ "--version", "--version" },
					       std::vector<std::string>{ "--version", "parse" } }) {
		program_result parsed = run_tool(args);
		EXPECT_EQ(parsed.status, alone.status) << args[1];
		EXPECT_EQ(parsed.out, alone.out) << args[1];
		EXPECT_EQ(parsed.err, alone.err) << args[1];
	}
}
} // namespace
