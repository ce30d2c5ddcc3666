// qv7042-dts handed hostile input, run as a program: crafted overlays, trees
// as deep, as wide and as large as a flattened tree can be, bytes meant for a
// terminal. Each case gives its exit status and the start of its first
// stderr line, and must end within a time and a memory bound that only a
// quadratic walk or an unbounded buffer would pass; no case may write a raw
// control byte to stdout or stderr. Trees are made at test time (dtc for
// sources, libfdt's sequential writer for shapes dtc cannot write).
#include "hostile_trees.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <cstring>

namespace {
using file_map = std::map<std::string, std::string>;

struct hostile_case {
	const char *name;
	std::function<file_map()> files; // made in the run's directory
	std::vector<std::string> args;
	int status;
	const char *message; // how the first stderr line begins; "" for no stderr at all
};

void PrintTo(const hostile_case &c, std::ostream *os)
{
	*os << c.name;
}

file_map with_base(file_map files)
{
	files["base.dts"] = chip_base_dts;
	return files;
}

const hostile_case hostile_cases[] = {
	// libfdt reads and writes a local fixup's cell wherever its offset points.
	{ "local_fixup_far_past_its_property",
	  [] { return with_base({ { "lfix.dts", local_fixup_overlay("0xfffffffc") } }); },
	  { "parse", "base.dts", "--overlay", "lfix.dts" }, 2,
	  "qv7042-dts: error: lfix.dts: local fixup of x in /fragment@0/__overlay__/node: offset "
	  "4294967292 lies outside the property (4 bytes)" },
	{ "local_fixup_just_past_its_property",
	  [] { return with_base({ { "lfix.dts", local_fixup_overlay("0x78") } }); },
	  { "parse", "base.dts", "--overlay", "lfix.dts" }, 2,
	  "qv7042-dts: error: lfix.dts: local fixup of x in /fragment@0/__overlay__/node: offset 120 "
	  "lies outside the property (4 bytes)" },
	{ "local_fixup_inside_its_property",
	  [] { return with_base({ { "lfix.dts", local_fixup_overlay("0") } }); },
	  { "parse", "base.dts", "--overlay", "lfix.dts", "--log-mask", "0" }, 0, "" },
	// libfdt's FDT_ERR_NOSPACE for a fixup past its property once read as "more room".
	{ "fixup_past_its_property",
	  [] { return with_base({ { "fix.dts", fixup_overlay("/fragment@0/__overlay__:x:4096") } }); },
	  { "parse", "base.dts", "--overlay", "fix.dts" }, 2,
	  "qv7042-dts: error: fix.dts: fixup \"/fragment@0/__overlay__:x:4096\" of label &i2c lies "
	  "outside the property (4 bytes)" },
	{ "fixup_that_wraps_around",
	  [] { return with_base({ { "fix.dts", fixup_overlay("/fragment@0/__overlay__:x:4294967292") } }); },
	  { "parse", "base.dts", "--overlay", "fix.dts" }, 2,
	  "qv7042-dts: error: fix.dts: fixup \"/fragment@0/__overlay__:x:4294967292\" of label &i2c "
	  "lies outside the property (4 bytes)" },
	{ "fixup_of_a_property_not_there",
	  [] { return with_base({ { "fix.dts", fixup_overlay("/fragment@0/__overlay__:y:0") } }); },
	  { "parse", "base.dts", "--overlay", "fix.dts" }, 2,
	  "qv7042-dts: error: fix.dts: fixup \"/fragment@0/__overlay__:y:0\" of label &i2c names a "
	  "property its node does not have" },
	{ "fixup_not_path_property_offset",
	  [] { return with_base({ { "fix.dts", fixup_overlay("/fragment@0/__overlay__:x") } }); },
	  { "parse", "base.dts", "--overlay", "fix.dts" }, 2,
	  "qv7042-dts: error: fix.dts: fixup \"/fragment@0/__overlay__:x\" of label &i2c is not "
	  "<node path>:<property>:<offset>" },
	{ "fixup_inside_its_property",
	  [] { return with_base({ { "fix.dts", fixup_overlay("/fragment@0/__overlay__:x:0") } }); },
	  { "parse", "base.dts", "--overlay", "fix.dts", "--log-mask", "0" }, 0, "" },
	// libfdt recurses once a level of the overlay.
	{ "overlay_100000_levels_deep", [] { return with_base({ { "deep.dtbo", deep_overlay(100000) } }); },
	  { "parse", "base.dts", "--overlay", "deep.dtbo" }, 2,
	  "qv7042-dts: error: deep.dtbo: nodes nested more than 64 deep" },
	{ "overlay_as_deep_as_linux_unflattens",
	  [] { return with_base({ { "deep.dtbo", deep_overlay(62) } }); },
	  { "parse", "base.dts", "--overlay", "deep.dtbo", "--log-mask", "0" }, 0, "" },
};

// Generous for a loaded machine and a sanitizer build; a walk of the square
// of these inputs takes minutes, and the buffers they once took hundreds of MB.
const double seconds_bound = 60;
const long base_memory_kb = 96 * 1024;

class HostileInput : public testing::TestWithParam<hostile_case> {};

TEST_P(HostileInput, EndsInTimeWithItsStatusAndMessage)
{
	const hostile_case &c = GetParam();
	tool_call call{ c.args, "", {}, c.files(), {}, {} };
	size_t input_bytes = 0;
	for (const auto &[name, bytes] : call.files)
		input_bytes += bytes.size();
	auto start = std::chrono::steady_clock::now();
	tool_result r = run_tool(call);
	double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

	EXPECT_EQ(r.status, c.status) << "stderr:\n" << r.err.substr(0, 2000);
	std::string first = r.err.substr(0, r.err.find('\n'));
	if (*c.message)
		EXPECT_EQ(first.substr(0, strlen(c.message)), c.message) << "stderr:\n" << r.err.substr(0, 2000);
	else
		EXPECT_EQ(r.err, "");
	EXPECT_LT(seconds, seconds_bound);
	EXPECT_LT(r.max_rss_kb, base_memory_kb + (long)(8 * input_bytes / 1024))
		<< "KB held for " << input_bytes << " bytes of input";
	for (const std::string *text : { &r.out, &r.err })
		for (unsigned char ch : *text)
			if ((ch < 0x20 && ch != '\n' && ch != '\t') || ch == 0x7f) {
				ADD_FAILURE() << "a raw control byte " << (int)ch << " in the output";
				break;
			}
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileInput, testing::ValuesIn(hostile_cases),
			 [](const testing::TestParamInfo<hostile_case> &i) { return i.param.name; });
} // namespace
