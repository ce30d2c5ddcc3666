// The field table against the block's layout: the leaves cover every byte once,
// sit where the layout puts them, and diff names the one field a byte is in.
#include "tool_support.h"
#include "tools/block/block_fields.h"
#include "tools/block/diff.h"

#include <gtest/gtest.h>

namespace {
// The pointer goes into the table itself, so the table must outlive the call. A path that matches
// no leaf gives null, which callers assert on before they read the leaf.
const block_leaf *find_leaf(const std::string &path)
{
	for (const block_leaf &l : block_leaves())
		if (l.path == path)
			return &l;
	return nullptr;
}

TEST(BlockFields, LeavesTileTheBlockInOrder)
{
	// Holds the first byte not yet covered. The leaf at 565 with 30 bytes ends at 595, so gap@595
	// has to come next, and its one byte moves this to 596.
	unsigned next = 0;
	for (const block_leaf &l : block_leaves()) {
		EXPECT_EQ(l.offset, next) << l.path << ": a gap or an overlap before it";
		// An empty leaf would leave next where it was and slip through the offset check.
		EXPECT_GT(l.size, 0u) << l.path;
		next = l.offset + l.size;
	}
	// Leaves missing at the end leave no gap between two leaves, so only this comparison with the
	// block's size catches them.
	EXPECT_EQ(next, layout_block_size()) << "the leaves end at " << next;
}

struct placed {
	const char *path;
	unsigned offset;
	unsigned size;
	const char *label;
};

// gtest finds this by argument-dependent lookup; without it a failure would show the struct as raw
// bytes.
void PrintTo(const placed &p, std::ostream *os)
{
	*os << p.path;
}

class LeafPlace : public testing::TestWithParam<placed> {};

TEST_P(LeafPlace, SitsWhereTheLayoutPutsIt)
{
	const placed &p = GetParam();
	const block_leaf *l = find_leaf(p.path);
	ASSERT_NE(l, nullptr) << "no leaf " << p.path;
	EXPECT_EQ(l->offset, p.offset) << p.path;
	EXPECT_EQ(l->size, p.size) << p.path;
	EXPECT_EQ(l->label, p.label) << p.path;
}

// Array rows check the stride too: multi_tx_config[0] starts at 596 and each element takes 24
// bytes, so [2] starts at 644 and its rx_fod[1], 12 bytes in, sits at 656. The offset names the
// test, so no two rows may share one.
INSTANTIATE_TEST_SUITE_P(
	Layout, LeafPlace,
	testing::Values(placed{ "rx_ldo_cfg_5v", 0, 8, "" }, placed{ "rx_ldo_cfg_12v", 16, 8, "" },
			placed{ "tx_fod_fop", 40, 4, "" }, placed{ "tx_fod_th", 64, 16, "" },
			placed{ "rx_ss_good_lth", 80, 4, "" }, placed{ "gpio_en", 100, 4, "" },
			placed{ "enhance_ping_irq_power_source", 208, 4, "" },
			placed{ "temp_para[1].temp_back", 240, 4, "" },
			placed{ "time_para[6].iout_max", 312, 4, "" },
			placed{ "rx_fod_data_config[0].index", 316, 1, "rx_fod_5v_5v_common" },
			placed{ "rx_fod_data_config[3].rx_fod", 410, 30, "rx_fod_9v_5v_rz19k" },
			placed{ "rx_fod_data_config[8].rx_fod", 565, 30, "rx_fod_20v_15v_tq57n" },
			placed{ "gap@595", 595, 1, "" },
			placed{ "multi_tx_config[0].tx_version", 596, 4, "" },
			placed{ "multi_tx_config[2].reserved", 648, 4, "" },
			placed{ "multi_tx_config[2].rx_fod[1]", 656, 4, "SC_RX_FOD_9V_5V" },
			placed{ "multi_tx_config[14].rx_fod[3]", 952, 4, "SC_RX_FOD_20V_15V" },
			placed{ "rx_epp_cail_ploss", 956, 30, "" }, placed{ "rx_epp_pt_ploss", 986, 30, "" },
			placed{ "mode_cfg_para[0].vout", 1016, 4, "" },
			placed{ "mode_cfg_para[9].ask_mode_cfg", 1092, 1, "" },
			placed{ "mode_cfg_para[9].gap", 1093, 3, "" },
			placed{ "dummy_config.QV7042_DUMMY_LOAD_CONFIG_SSP", 1096, 1, "QV7042_DUMMY_LOAD_CONFIG_SSP" },
			placed{ "dummy_config.QV7042_DUMMY_LOAD_CONFIG_NOIOUT", 1102, 1,
				"QV7042_DUMMY_LOAD_CONFIG_NOIOUT" },
			placed{ "gap@1103", 1103, 1, "" }),
	[](const testing::TestParamInfo<placed> &i) { return "at_" + std::to_string(i.param.offset); });

// Whatever byte changes, diff names exactly the field that holds it.
TEST(BlockFields, DiffNamesTheFieldOfEveryChangedByte)
{
	std::vector<unsigned char> a = block_of(fixture("base.dts"));
	for (unsigned off = 0; off < a.size(); off++) {
		std::vector<unsigned char> b = a;
		// XOR with a nonzero mask changes the byte whatever it held, so exactly one byte differs.
		b[off] ^= 0x5a;
		std::vector<const block_leaf *> d = diff_blocks(a, b);
		// Padding counts as well: a change at byte 595 must be reported as gap@595, not dropped.
		// The assertion also guards d[0] below.
		ASSERT_EQ(d.size(), 1u) << "byte " << off << ": " << d.size() << " fields reported";
		EXPECT_LE(d[0]->offset, off) << d[0]->path << " for byte " << off;
		EXPECT_GT(d[0]->offset + d[0]->size, off) << d[0]->path << " for byte " << off;
	}
}

TEST(BlockFields, ValueTexts)
{
	std::vector<unsigned char> b(layout_block_size(), 0);
	// Stores the low byte first: 0x8a01 at 620 becomes 01 8a 00 00.
	auto put32 = [&](unsigned off, uint32_t v) {
		for (int i = 0; i < 4; i++)
			b[off + i] = (unsigned char)(v >> (8 * i));
	};
	put32(32, 0xffffffff); // tx_q_limit, int
	// The same four bytes as tx_q_limit, so the two texts, -1 and 4294967295, differ only by the
	// signedness of the field.
	put32(100, 0xffffffff); // gpio_en, u32
	put32(620, 0x8a01);     // multi_tx_config[1].tx_version
	put32(632, 3);          // multi_tx_config[1].rx_fod[1]
	put32(636, 9);          // multi_tx_config[1].rx_fod[2]: no such set
	b[1096] = 0xab;
	struct {
		const char *path;
		const char *text;
	} cases[] = {
		{ "tx_q_limit", "-1" },
		{ "gpio_en", "4294967295" },
		{ "multi_tx_config[1].tx_version", "0x8a01" },
		{ "multi_tx_config[1].rx_fod[1]", "3 (rx_fod_9v_5v_rz19k)" },
		{ "multi_tx_config[1].rx_fod[2]", "9 (no such set)" },
		{ "dummy_config.QV7042_DUMMY_LOAD_CONFIG_SSP", "171" },
		{ "rx_ldo_cfg_9v", "00 00 00 00 00 00 00 00" },
	};
	for (const auto &c : cases) {
		const block_leaf *l = find_leaf(c.path);
		ASSERT_NE(l, nullptr) << c.path;
		EXPECT_EQ(leaf_text(*l, b.data()), c.text) << c.path << " at offset " << l->offset;
	}
}
} // namespace
