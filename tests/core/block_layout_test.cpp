// The block as a whole: defaults of an empty node, bytes that no step writes,
// byte order, and every 32-bit property with its offset and default.
#include "support.h"

#include <dirent.h>

namespace {
// Every property of the node, in the order the parse asks for them, when the
// node has none of them: the RX FOD table stops at its first set, the group
// list at its count, the LDO chain at its first array.
const std::vector<std::string> empty_node_read_order = {
	"rx_ss_good_lth", "full_bridge_ith", "product_isolation", "tx_ping_ocp_th",
	"rx_fod_5v_5v_common",
	"fod_para_group",
	"rx_ldo_cfg_5v",
	"gpio_en_type", "gpio_en", "gpio_en_pmic_index", "gpio_en_valid_val", "gpio_en_vol_src_type",
	"gpio_sleep_en_type", "gpio_sleep_en", "gpio_sleep_en_pmic_index", "gpio_sleep_en_vol_src_type",
	"gpio_pwr_good_type", "gpio_pwr_good", "gpio_pwr_good_pmic_index", "gpio_pwr_good_vol_src_type",
	"i2c_instance", "i2c_reg",
	"irq_type", "irq_pmic_index", "irq_slave_id", "irq_base_reg", "irq_pim_mask", "irq_gpio_num",
	"irq_power_source",
	"enhance_ping_irq_type", "enhance_ping_irq_pmic_index", "enhance_ping_irq_slave_id",
	"enhance_ping_irq_base_reg", "enhance_ping_irq_pim_mask", "enhance_ping_irq_gpio_num",
	"enhance_ping_irq_power_source",
	"dummy_config",
	"rx_temp_para", "rx_time_para",
	"rx_epp_cail_ploss", "rx_epp_pt_ploss",
	"tx_q_limit", "tx_fod_en", "tx_fod_fop_th", "tx_fod_lv_cur", "tx_fod_hv_cur", "tx_fod_voltage",
	"tx_fod_trig_cnt", "tx_fod_pre_trig_cnt", "tx_fod_th",
	"rx_mode_cfg_para",
};

TEST(Block, NodeWithoutPropertiesGivesTheDefaultsAndZeroElsewhere)
{
	chip_parse p = parse_chip("");
	ASSERT_EQ(p.r.rc, 0);
	EXPECT_EQ(p.r.size, block_size);
	EXPECT_TRUE(blocks_equal(default_block(), p.r.block));
}

TEST(Block, StepsAskForTheirPropertiesInSequenceOrder)
{
	chip_parse p = parse_chip("");
	ASSERT_EQ(p.r.rc, 0);
	EXPECT_EQ(p.looked_up, empty_node_read_order) << "asked for:\n" << join_lines(p.looked_up);
}

TEST(Block, LittleEndianWords)
{
	chip_parse p = parse_chip("gpio_en = <258>;");
	ASSERT_EQ(p.r.rc, 0);
	bytes expected = default_block();
	expected[100] = 0x02;
	expected[101] = 0x01;
	EXPECT_TRUE(blocks_equal(expected, p.r.block));
}

// Bytes that nothing writes: rx_ldo_cfg_12v, the two gaps, the reserved word of
// every group. They must read 0 whatever the node holds.
void expect_never_written_bytes_zero(const bytes &b, const std::string &what)
{
	ASSERT_EQ(b.size(), block_size) << what;
	std::vector<size_t> offsets = { 595, 1103 };
	for (size_t off = 16; off < 24; off++)
		offsets.push_back(off);
	for (size_t a = 0; a < 15; a++)
		for (size_t i = 0; i < 4; i++)
			offsets.push_back(596 + 24 * a + 4 + i);
	for (size_t off : offsets)
		EXPECT_EQ(b[off], 0) << what << ": offset " << off << " (" << field_at(off) << ")";
}

// A node that fills everything it can with 0xff bytes and big words, fifteen
// groups included, so every written neighbour of an unwritten byte is non-zero.
std::string everything_full()
{
	const char *const sets[] = { "rx_fod_5v_5v_common", "rx_fod_9v_5v_common", "rx_fod_9v_5v_tq57n",
				     "rx_fod_9v_5v_rz19k", "rx_fod_15v_9v_common", "rx_fod_15v_9v_tq57n",
				     "rx_fod_20v_15v_common", "rx_fod_20v_15v_ve741",
				     "rx_fod_20v_15v_tq57n" };
	const char *const words[] = {
		"rx_ss_good_lth", "full_bridge_ith", "product_isolation", "tx_ping_ocp_th",
		"gpio_en_type", "gpio_en", "gpio_en_pmic_index", "gpio_en_valid_val",
		"gpio_en_vol_src_type", "gpio_sleep_en_type", "gpio_sleep_en",
		"gpio_sleep_en_pmic_index", "gpio_sleep_en_vol_src_type", "gpio_pwr_good_type",
		"gpio_pwr_good", "gpio_pwr_good_pmic_index", "gpio_pwr_good_vol_src_type",
		"i2c_instance", "i2c_reg", "irq_type", "irq_pmic_index", "irq_slave_id",
		"irq_base_reg", "irq_pim_mask", "irq_gpio_num", "irq_power_source",
		"enhance_ping_irq_type", "enhance_ping_irq_pmic_index", "enhance_ping_irq_slave_id",
		"enhance_ping_irq_base_reg", "enhance_ping_irq_pim_mask", "enhance_ping_irq_gpio_num",
		"enhance_ping_irq_power_source", "tx_q_limit", "tx_fod_en", "tx_fod_fop_th",
		"tx_fod_lv_cur", "tx_fod_hv_cur", "tx_fod_voltage", "tx_fod_trig_cnt",
		"tx_fod_pre_trig_cnt" };
	std::string s;
	for (const char *w : words)
		s += std::string(w) + " = <0xffffffff>;\n";
	for (const char *set : sets)
		s += std::string(set) + " = " + dts_bytes(bytes(30, 0xff)) + ";\n";
	s += "rx_ldo_cfg_5v = " + dts_bytes(bytes(8, 0xff)) + ";\n";
	s += "rx_ldo_cfg_9v = " + dts_bytes(bytes(8, 0xff)) + ";\n";
	s += "rx_ldo_cfg_sc = " + dts_bytes(bytes(8, 0xff)) + ";\n";
	s += "tx_fod_th = " + dts_bytes(bytes(16, 0xff)) + ";\n";
	s += "dummy_config = " + dts_bytes(bytes(8, 0xff)) + ";\n"; // one byte more than the field
	s += "rx_epp_cail_ploss = " + dts_bytes(bytes(30, 0xff)) + ";\n";
	s += "rx_epp_pt_ploss = " + dts_bytes(bytes(30, 0xff)) + ";\n";
	std::vector<std::string> groups;
	for (int a = 0; a < 15; a++) {
		groups.push_back("7fffffff");
		for (int c = 0; c < 4; c++)
			groups.push_back("rx_fod_20v_15v_tq57n");
	}
	s += "fod_para_group = " + dts_strings(groups) + ";\n";
	s += "rx_temp_para = \"-1\", \"-1\", \"-1\", \"-1\", \"-1\", \"-1\", \"-1\", \"-1\", \"-1\", \"-1\", \"-1\", \"-1\";\n";
	s += "rx_mode_cfg_para = \"-1\", \"255\", \"-1\", \"255\";\n";
	return s;
}

TEST(Block, NeverWrittenBytesStayZeroWhenEverythingAroundIsFull)
{
	chip_parse p = parse_chip(everything_full());
	ASSERT_EQ(p.r.rc, 0);
	expect_never_written_bytes_zero(p.r.block, "full node");
	// The fill really reached the neighbours of those bytes.
	EXPECT_EQ(p.r.block[15], 0xff) << "rx_ldo_cfg_9v+7";
	EXPECT_EQ(p.r.block[24], 0xff) << "rx_ldo_cfg_sc";
	EXPECT_EQ(p.r.block[594], 0xff) << "rx_fod_data_config[8].rx_fod+29";
	EXPECT_EQ(le32(p.r.block, 596), 0x7fffffffu) << "multi_tx_config[0].tx_version";
	EXPECT_EQ(le32(p.r.block, 932), 0x7fffffffu) << "multi_tx_config[14].tx_version";
	EXPECT_EQ(le32(p.r.block, 604), 8u) << "multi_tx_config[0].rx_fod[0]";
	EXPECT_EQ(p.r.block[1102], 0xff) << "dummy_config+6";
}

TEST(Block, NeverWrittenBytesStayZeroForEveryFixtureAndTheExample)
{
	std::vector<std::string> paths = { QV7042_EXAMPLE_DTS };
	if (DIR *d = opendir(QV7042_FIXTURE_DIR)) {
		while (dirent *e = readdir(d)) {
			std::string n = e->d_name;
			if (n.size() > 4 && n.compare(n.size() - 4, 4, ".dts") == 0)
				paths.push_back(fixture_path(n));
		}
		closedir(d);
	}
	ASSERT_GT(paths.size(), 1u) << "no fixtures found in " << QV7042_FIXTURE_DIR;
	for (const std::string &path : paths) {
		dt_blob blob = dt_load(path);
		int node;
		try {
			node = dt_select_node(blob, "");
		} catch (const std::exception &) {
			continue; // the node-selection fixtures have none or several nodes
		}
		parse_result r = parse_node(blob, node, 7);
		ASSERT_EQ(r.rc, 0) << path;
		expect_never_written_bytes_zero(r.block, path);
	}
}

// One 32-bit property: where it lands and what a missing one leaves there.
struct word_row {
	const char *property;
	size_t offset;
	uint32_t def;
};

std::ostream &operator<<(std::ostream &o, const word_row &w)
{
	return o << w.property << "@" << w.offset;
}

const word_row word_rows[] = {
	{ "tx_q_limit", 32, 0 },
	{ "tx_fod_en", 36, 0 },
	{ "tx_fod_fop_th", 40, 1300 },
	{ "tx_fod_lv_cur", 44, 1050 },
	{ "tx_fod_hv_cur", 48, 800 },
	{ "tx_fod_voltage", 52, 7000 },
	{ "tx_fod_trig_cnt", 56, 5 },
	{ "tx_fod_pre_trig_cnt", 60, 3 },
	{ "rx_ss_good_lth", 80, 110 },
	{ "product_isolation", 84, 0 },
	{ "full_bridge_ith", 88, 200 },
	{ "tx_ping_ocp_th", 92, 2500 },
	{ "gpio_en_type", 96, 0 },
	{ "gpio_en", 100, 0 },
	{ "gpio_en_pmic_index", 104, 0 },
	{ "gpio_en_valid_val", 108, 0 },
	{ "gpio_en_vol_src_type", 112, 0 },
	{ "gpio_sleep_en_type", 116, 0 },
	{ "gpio_sleep_en", 120, 0 },
	{ "gpio_sleep_en_pmic_index", 124, 0 },
	{ "gpio_sleep_en_vol_src_type", 128, 0 },
	{ "gpio_pwr_good_type", 132, 0 },
	{ "gpio_pwr_good", 136, 0 },
	{ "gpio_pwr_good_pmic_index", 140, 0 },
	{ "gpio_pwr_good_vol_src_type", 144, 0 },
	{ "i2c_instance", 148, 0 },
	{ "i2c_reg", 152, 0 },
	{ "irq_type", 156, 0 },
	{ "irq_pmic_index", 160, 0 },
	{ "irq_slave_id", 164, 0 },
	{ "irq_base_reg", 168, 0 },
	{ "irq_pim_mask", 172, 0 },
	{ "irq_gpio_num", 176, 0 },
	{ "irq_power_source", 180, 0 },
	{ "enhance_ping_irq_type", 184, 0 },
	{ "enhance_ping_irq_pmic_index", 188, 0 },
	{ "enhance_ping_irq_slave_id", 192, 0 },
	{ "enhance_ping_irq_base_reg", 196, 0 },
	{ "enhance_ping_irq_pim_mask", 200, 0 },
	{ "enhance_ping_irq_gpio_num", 204, 0 },
	{ "enhance_ping_irq_power_source", 208, 0 },
};

class WordProperty : public ::testing::TestWithParam<word_row> {};

// A value with the sign bit and four different bytes, unique to the row.
uint32_t value_for(const word_row &w)
{
	return 0x80a0b0c0u + (uint32_t)w.offset;
}

TEST_P(WordProperty, ValueLandsInItsFieldOnly)
{
	const word_row &w = GetParam();
	uint32_t v = value_for(w);
	char line[128];
	snprintf(line, sizeof(line), "%s = <0x%08x>;", w.property, v);
	chip_parse p = parse_chip(line);
	ASSERT_EQ(p.r.rc, 0);
	bytes expected = default_block();
	put_le32(expected, w.offset, v);
	EXPECT_TRUE(blocks_equal(expected, p.r.block)) << w.property;
}

TEST_P(WordProperty, MissingGivesTheDefault)
{
	const word_row &w = GetParam();
	chip_parse p = parse_chip("");
	ASSERT_EQ(p.r.rc, 0);
	EXPECT_EQ(le32(p.r.block, w.offset), w.def) << w.property << " at offset " << w.offset;
}

TEST_P(WordProperty, ShorterThanOneCellGivesTheDefault)
{
	const word_row &w = GetParam();
	chip_parse p = parse_chip(std::string(w.property) + " = [01 02 03];");
	ASSERT_EQ(p.r.rc, 0);
	EXPECT_TRUE(blocks_equal(default_block(), p.r.block)) << w.property;
}

TEST_P(WordProperty, LongerPropertyGivesItsFirstCell)
{
	const word_row &w = GetParam();
	chip_parse p = parse_chip(std::string(w.property) + " = <0x11223344 0x55667788>;");
	ASSERT_EQ(p.r.rc, 0);
	bytes expected = default_block();
	put_le32(expected, w.offset, 0x11223344);
	EXPECT_TRUE(blocks_equal(expected, p.r.block)) << w.property;
}

INSTANTIATE_TEST_SUITE_P(AllWords, WordProperty, ::testing::ValuesIn(word_rows),
			 [](const auto &info) { return std::string(info.param.property); });
} // namespace
