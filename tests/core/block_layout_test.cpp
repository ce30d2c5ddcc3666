// The block as a whole: defaults of an empty node, bytes that no step writes,
// byte order, and every 32-bit property with its offset and default.
#include "support.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <set>

extern "C" {
#include <libfdt.h>
}

namespace {
// The tests' own table: its rows tile the block, and no two properties share a
// place in the read order, so the orders built from it are well defined.
TEST(Block, LayoutTableTilesTheBlockAndOrdersItsReads)
{
	size_t next = 0;
	std::set<int> reads;
	for (const layout_row &r : layout_rows()) {
		EXPECT_EQ(r.offset, next) << r.field << ": a gap or an overlap before it";
		next = r.offset + r.size;
		if (r.property) {
			EXPECT_TRUE(reads.insert(r.read).second) << r.property << ": read " << r.read;
		}
	}
	EXPECT_EQ(next, sizeof(qv7042_adsp_config)) << "the table and the block's declaration differ";
}

// The one place a test states the block's size, which the ADSP firmware
// fixes: every other test takes it from the layout table, so a change of size
// is made here on purpose and nowhere else.
TEST(Block, SizeIsWhatTheFirmwareTakes)
{
	EXPECT_EQ(layout_block_size(), 1104u);
}

// The KUnit suite's expected defaults are what kernel/test/kunit_defaults.cpp writes
// from the catalogue: the table's words whose default is not 0 (in any order).
TEST(Block, KunitDefaultsHeaderHoldsTheTablesDefaults)
{
	FILE *p = popen(QV7042_KUNIT_DEFAULTS, "r");
	ASSERT_NE(p, nullptr);
	std::string text;
	char buf[256];
	for (size_t n; (n = fread(buf, 1, sizeof(buf), p)) > 0;)
		text.append(buf, n);
	ASSERT_EQ(pclose(p), 0) << text;
	std::vector<std::string> want, got;
	for (const layout_row &w : word_layout_rows())
		if (w.def != 0)
			want.push_back(std::string(w.field) + " " + std::to_string(w.def));
	static const std::regex row(R"(\{ offsetof\(struct qv7042_adsp_config, (\w+)\), (\d+)U \}, \\)");
	for (std::sregex_iterator m(text.begin(), text.end(), row), end; m != end; ++m)
		got.push_back((*m)[1].str() + " " + (*m)[2].str());
	std::sort(got.begin(), got.end());
	std::sort(want.begin(), want.end());
	EXPECT_EQ(got, want) << text;
	EXPECT_NE(text.find("#define QV7042_CATALOGUE_DEFAULTS \\\n"), std::string::npos) << text;
}

TEST(Block, NodeWithoutPropertiesGivesTheDefaultsAndZeroElsewhere)
{
	chip_parse p = parse_chip("");
	ASSERT_EQ(p.r.rc, 0);
	EXPECT_EQ(p.r.size, block_size);
	EXPECT_TRUE(blocks_equal(default_block(), p.r.block));
}

// When the node has none of the properties, the parse asks for each one in
// sequence order, except those a chain reads only after another: the RX FOD
// table stops at its first set, the LDO chain at its first array.
TEST(Block, StepsAskForTheirPropertiesInSequenceOrder)
{
	chip_parse p = parse_chip("");
	ASSERT_EQ(p.r.rc, 0);
	EXPECT_EQ(p.looked_up, properties_in_read_order(true)) << "asked for:\n"
								<< join_lines(p.looked_up);
}

// The example board shows every property of the node, so it is the reference a
// board's author copies from, and the test below reads every one.
TEST(Block, ExampleBoardSetsEveryProperty)
{
	dt_blob blob = dt_load(QV7042_EXAMPLE_DTS);
	int node = dt_choose_node(blob, "").offset;
	for (const std::string &name : properties_in_read_order(false))
		EXPECT_NE(fdt_getprop(blob.data.data(), node, name.c_str(), nullptr), nullptr)
			<< "examples/board.dts has no " << name;
}

// With every property present (the example board), every one is asked for, in
// sequence order; a list's repeated look-ups of one name count once.
TEST(Block, EveryPropertyIsAskedForWhenThePropertiesArePresent)
{
	chip_parse p = parse_blob(dt_load(QV7042_EXAMPLE_DTS));
	ASSERT_EQ(p.r.rc, 0);
	std::vector<std::string> asked;
	for (const std::string &n : p.looked_up)
		if (asked.empty() || asked.back() != n)
			asked.push_back(n);
	EXPECT_EQ(asked, properties_in_read_order(false)) << "asked for:\n" << join_lines(asked);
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
	std::string s;
	for (const layout_row &w : word_layout_rows())
		s += std::string(w.property) + " = <0xffffffff>;\n";
	for (const layout_row &set : set_layout_rows())
		s += std::string(set.property) + " = " + dts_bytes(bytes(30, 0xff)) + ";\n";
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
			node = dt_choose_node(blob, "").offset;
		} catch (const std::exception &) {
			continue; // the node-selection fixtures have none or several nodes
		}
		parse_result r = parse_node(blob, node, 7);
		ASSERT_EQ(r.rc, 0) << path;
		expect_never_written_bytes_zero(r.block, path);
	}
}

// One 32-bit property of the layout table: where it lands and what a missing
// one leaves there.
class WordProperty : public ::testing::TestWithParam<layout_row> {};

// A value with the sign bit and four different bytes, unique to the row.
uint32_t value_for(const layout_row &w)
{
	return 0x80a0b0c0u + (uint32_t)w.offset;
}

TEST_P(WordProperty, ValueLandsInItsFieldOnly)
{
	const layout_row &w = GetParam();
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
	const layout_row &w = GetParam();
	chip_parse p = parse_chip("");
	ASSERT_EQ(p.r.rc, 0);
	EXPECT_EQ(le32(p.r.block, w.offset), w.def) << w.property << " at offset " << w.offset;
}

TEST_P(WordProperty, ShorterThanOneCellGivesTheDefault)
{
	const layout_row &w = GetParam();
	chip_parse p = parse_chip(std::string(w.property) + " = [01 02 03];");
	ASSERT_EQ(p.r.rc, 0);
	EXPECT_TRUE(blocks_equal(default_block(), p.r.block)) << w.property;
}

TEST_P(WordProperty, LongerPropertyGivesItsFirstCell)
{
	const layout_row &w = GetParam();
	chip_parse p = parse_chip(std::string(w.property) + " = <0x11223344 0x55667788>;");
	ASSERT_EQ(p.r.rc, 0);
	bytes expected = default_block();
	put_le32(expected, w.offset, 0x11223344);
	EXPECT_TRUE(blocks_equal(expected, p.r.block)) << w.property;
}

INSTANTIATE_TEST_SUITE_P(AllWords, WordProperty, ::testing::ValuesIn(word_layout_rows()),
			 [](const auto &info) { return std::string(info.param.property); });
} // namespace
