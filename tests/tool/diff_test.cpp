// diff names exactly the fields that a change to the node changes.
#include "tool_support.h"
#include "tools/block/diff.h"

#include <gtest/gtest.h>

namespace {
// One edit to the base fixture and the leaves it must change; the test builds a block from each
// source and diffs the two.
struct change {
	// Also ends the scratch file's name and the gtest case name, so it must be unique and hold
	// only letters, digits and underscores.
	const char *name;
	const char *body;
	std::vector<std::string> fields;
};

// An edit can reach past the property it touches: deleting rx_ldo_cfg_5v changes three ldo fields,
// and deleting rx_fod_20v_15v_common changes slots 6 to 8. group_version keeps tq57n as the third
// set under 0x8a02, so only tx_version differs; group_name keeps 0x8a01 but puts common there, so
// only rx_fod[2] differs.
const change changes[] = {
	{ "same", "", {} },
	{ "gpio_en", "gpio_en = <259>;", { "gpio_en" } },
	{ "fop_th", "tx_fod_fop_th = <1351>;", { "tx_fod_fop" } },
	{ "default_taken", "/delete-property/ full_bridge_ith;", { "full_bridge_ith" } },
	{ "set_byte",
	  "rx_fod_9v_5v_rz19k = [30 31 32 33 34 35 36 37 38 39 3a 3b 3c 3d 3e 3f 40 41 42 43 44 45 46 "
	  "47 48 49 4a 4b 4c 00];",
	  { "rx_fod_data_config[3].rx_fod" } },
	{ "group_name",
	  "fod_para_group = \"8866\", \"rx_fod_5v_5v_common\", \"rx_fod_9v_5v_common\", "
	  "\"rx_fod_15v_9v_common\", \"rx_fod_20v_15v_common\", \"0x8a01\", \"rx_fod_5v_5v_common\", "
	  "\"rx_fod_9v_5v_rz19k\", \"rx_fod_15v_9v_common\", \"rx_fod_20v_15v_ve741\", \"9C40\", "
	  "\"rx_fod_5v_5v_common\", \"rx_fod_9v_5v_tq57n\", \"rx_fod_15v_9v_common\", "
	  "\"rx_fod_20v_15v_tq57n\";",
	  { "multi_tx_config[1].rx_fod[2]" } },
	{ "group_version",
	  "fod_para_group = \"8866\", \"rx_fod_5v_5v_common\", \"rx_fod_9v_5v_common\", "
	  "\"rx_fod_15v_9v_common\", \"rx_fod_20v_15v_common\", \"0x8a02\", \"rx_fod_5v_5v_common\", "
	  "\"rx_fod_9v_5v_rz19k\", \"rx_fod_15v_9v_tq57n\", \"rx_fod_20v_15v_ve741\", \"9C40\", "
	  "\"rx_fod_5v_5v_common\", \"rx_fod_9v_5v_tq57n\", \"rx_fod_15v_9v_common\", "
	  "\"rx_fod_20v_15v_tq57n\";",
	  { "multi_tx_config[1].tx_version" } },
	{ "dummy_slot", "dummy_config = [01 03 05 02 09 06 07];",
	  { "dummy_config.QV7042_DUMMY_LOAD_CONFIG_MOD" } },
	{ "ldo_chain", "/delete-property/ rx_ldo_cfg_5v;",
	  { "rx_ldo_cfg_5v", "rx_ldo_cfg_9v", "rx_ldo_cfg_sc" } },
	{ "later_sets",
	  "/delete-property/ rx_fod_20v_15v_common;",
	  { "rx_fod_data_config[6].index", "rx_fod_data_config[6].rx_fod",
	    "rx_fod_data_config[7].index", "rx_fod_data_config[7].rx_fod",
	    "rx_fod_data_config[8].index", "rx_fod_data_config[8].rx_fod" } },
	{ "temp_row", "rx_temp_para = \"0\", \"400\", \"1300\", \"380\", \"400\", \"450\", \"800\", "
		      "\"430\", \"450\", \"600\", \"-301\", \"420\";",
	  { "temp_para[2].iout_max" } },
	{ "mode_row", "rx_mode_cfg_para = \"5000\", \"1\", \"9000\", \"2\", \"12000\", \"2\", "
		      "\"15000\", \"3\", \"20000\", \"254\";",
	  { "mode_cfg_para[4].ask_mode_cfg" } },
	{ "pt_ploss", "rx_epp_pt_ploss = [c0 c1 c2 c3 c4 c5 c6 c7 c8 c9 ca cb cc cd ce cf d0 d1 d2 "
		      "d3 d4 d5 d6 d7 d8 d9 da db dc de];",
	  { "rx_epp_pt_ploss" } },
};

// gtest finds this by argument-dependent lookup, so it must stay in change's namespace; without it
// a failure prints raw bytes.
void PrintTo(const change &c, std::ostream *os)
{
	*os << c.name;
}

class DiffNamesTheFields : public testing::TestWithParam<change> {};

TEST_P(DiffNamesTheFields, OfOneChange)
{
	const change &c = GetParam();
	std::vector<unsigned char> a = block_of(fixture("base.dts"));
	std::vector<unsigned char> b = block_of(base_with(std::string("diff_") + c.name, c.body));
	std::vector<std::string> got;
	for (const block_leaf *l : diff_blocks(a, b))
		got.push_back(l->path);
	// Whole vectors are compared, so an extra leaf, a missing one or another order fails; an empty
	// list demands no difference.
	EXPECT_EQ(got, c.fields);
}

INSTANTIATE_TEST_SUITE_P(Base, DiffNamesTheFields, testing::ValuesIn(changes),
			 [](const testing::TestParamInfo<change> &i) { return i.param.name; });

TEST(Diff, ShowsOffsetAndBothValues)
{
	std::vector<unsigned char> a = block_of(fixture("base.dts"));
	// Only the last dummy_config byte differs from the base, 7 to 8, so one slot is reported, not
	// the whole array.
	std::vector<unsigned char> b = block_of(base_with("diff_text", "gpio_en = <259>; "
								       "dummy_config = [01 03 05 02 04 06 08];"));
	std::ostringstream out;
	write_diff_text(out, diff_blocks(a, b), a, b);
	// Offsets are right-aligned in six columns; minus is a's value and plus is b's, so argument
	// order matters.
	EXPECT_EQ(out.str(), "   100  gpio_en\n"
			     "        - 258\n"
			     "        + 259\n"
			     "  1102  dummy_config.QV7042_DUMMY_LOAD_CONFIG_NOIOUT\n"
			     "        - 7\n"
			     "        + 8\n");
	ordered_json j = diff_json(diff_blocks(a, b), a, b);
	// A wrong count ends the test here, before an entry is indexed. Offsets are JSON numbers,
	// values are strings.
	ASSERT_EQ(j.size(), 2u);
	EXPECT_EQ(j[0]["field"], "gpio_en");
	EXPECT_EQ(j[0]["offset"], 100);
	EXPECT_EQ(j[0]["a"], "258");
	EXPECT_EQ(j[0]["b"], "259");
}
} // namespace
