// The log: the exact lines of a parse in their order, and the level mask,
// which is read afresh for every message.
#include "support.h"

#include "host/host_env.h"
#include "qv7042_adsp/qv7042_adsp.h"
#include "qv7042_adsp/qv7042_log.h"

namespace {
// Parses one fixture under different log masks and holds the result against a single list of 22
// expected lines. The mask table filters that list by its <3> or <6> prefix, the mid-parse switch
// keeps only its first lines, and the renamed tag must leave it whole. The tests share the global
// qv7042_log_tag, so a changed name or level has to be put back. The size line calls
// layout_block_size() because block_size, initialised in another source file, could still be zero
// here.
const std::vector<std::string> log_order_lines = {
	"<3>[E/wireless_qv7042_dts] qv7042_adsp_parse_dts in",
	"<6>[I/wireless_qv7042_dts] qv7042_parse_rx_fod_para_group: array_len=10",
	"<3>[E/wireless_qv7042_dts] invalid index of RX_FOD_15V_9V",
	"<6>[I/wireless_qv7042_dts] qv7042_parse_rx_fod_para_group:0x8866, rx_fod_5v_5v_common, "
	"rx_fod_9v_5v_tq57n, rx_fod_15v_9v_common, rx_fod_20v_15v_ve741",
	"<6>[I/wireless_qv7042_dts] qv7042_parse_rx_fod_para_group:0x9c40, rx_fod_5v_5v_common, "
	"rx_fod_9v_5v, rx_fod_15v_9v_typo, rx_fod_20v_15v_tq57n",
	"<6>[I/wireless_qv7042_dts] qv7042_parse_tx_fod_para: 0 = 0x74",
	"<6>[I/wireless_qv7042_dts] qv7042_parse_tx_fod_para: 1 = 0x60",
	"<6>[I/wireless_qv7042_dts] qv7042_parse_tx_fod_para: 2 = 0x9d",
	"<6>[I/wireless_qv7042_dts] qv7042_parse_tx_fod_para: 3 = 0xe2",
	"<6>[I/wireless_qv7042_dts] qv7042_parse_tx_fod_para: 4 = 0x5",
	"<6>[I/wireless_qv7042_dts] qv7042_parse_tx_fod_para: 5 = 0xe7",
	"<6>[I/wireless_qv7042_dts] qv7042_parse_tx_fod_para: 6 = 0x2d",
	"<6>[I/wireless_qv7042_dts] qv7042_parse_tx_fod_para: 7 = 0x3e",
	"<6>[I/wireless_qv7042_dts] qv7042_parse_tx_fod_para: 8 = 0xee",
	"<6>[I/wireless_qv7042_dts] qv7042_parse_tx_fod_para: 9 = 0x43",
	"<6>[I/wireless_qv7042_dts] qv7042_parse_tx_fod_para: 10 = 0xad",
	"<6>[I/wireless_qv7042_dts] qv7042_parse_tx_fod_para: 11 = 0xa7",
	"<6>[I/wireless_qv7042_dts] qv7042_parse_tx_fod_para: 12 = 0x54",
	"<6>[I/wireless_qv7042_dts] qv7042_parse_tx_fod_para: 13 = 0xb2",
	"<6>[I/wireless_qv7042_dts] qv7042_parse_tx_fod_para: 14 = 0xd0",
	"<6>[I/wireless_qv7042_dts] qv7042_parse_tx_fod_para: 15 = 0x0",
	"<6>[I/wireless_qv7042_dts] qv7042_adsp_parse_dts size " + std::to_string(layout_block_size()),
};

TEST(Log, EveryLineInOrderAndExactForm)
{
	chip_parse p = parse_fixture("log_order.dts");
	ASSERT_EQ(p.r.rc, 0);
	EXPECT_EQ(p.r.log, log_order_lines) << "actual:\n" << join_lines(p.r.log);
}

struct mask_case {
	const char *name;
	unsigned int mask;
	bool errors, infos;
};

std::ostream &operator<<(std::ostream &o, const mask_case &m)
{
	return o << m.name;
}

// Bit 0 (1) lets the <3> lines through and bit 2 (4) the <6> lines; the other bits change nothing
// here. So 0xfa, binary 11111010, lacks both and must give an empty log, while 3 gives errors
// only.
const mask_case mask_cases[] = {
	{ "Zero", 0, false, false },
	{ "ErrOnly", 1, true, false },
	{ "InfoOnly", 4, false, true },
	{ "Default", 7, true, true },
	{ "WarningAndDebugBitsOnly", 0xfa, false, false },
	{ "AllBits", 0xffffffff, true, true },
	{ "ErrAndWarning", 3, true, false },
	{ "InfoAndDebug", 4 | 8 | 128, false, true },
};

class LogMask : public ::testing::TestWithParam<mask_case> {};

TEST_P(LogMask, GatesLinesByLevelAndNeverChangesTheBlock)
{
	const mask_case &m = GetParam();
	// The reference is parsed with mask 7, so a block that depended on whether a line was printed
	// would differ from it.
	chip_parse full = parse_fixture("log_order.dts", 7);
	chip_parse p = parse_fixture("log_order.dts", m.mask);
	EXPECT_EQ(p.r.rc, full.r.rc);
	EXPECT_TRUE(blocks_equal(full.r.block, p.r.block));
	std::vector<std::string> expected;
	for (const std::string &l : log_order_lines) {
		bool err = l.compare(0, 3, "<3>") == 0;
		if (err ? m.errors : m.infos)
			expected.push_back(l);
	}
	EXPECT_EQ(p.r.log, expected) << "mask " << m.mask << ":\n" << join_lines(p.r.log);
}

// The names become part of the test names, so they must be unique and hold no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Masks, LogMask, ::testing::ValuesIn(mask_cases),
			 [](const auto &info) { return std::string(info.param.name); });

// A mask change during a parse takes effect from the next message on.
struct mask_switch {
	std::vector<std::string> lines;
	size_t after; // lines to accept before the mask goes to 0
};

void switch_mask(void *ctx, int level, const std::string &text)
{
	auto *s = static_cast<mask_switch *>(ctx);
	s->lines.push_back(host_log_line(level, text));
	// The line that reaches the count is itself kept; the zero can only affect messages after it.
	if (s->lines.size() == s->after)
		__atomic_store_n(&qv7042_log_tag.level, 0u, __ATOMIC_RELAXED);
}

TEST(Log, MaskIsReadForEveryMessage)
{
	// Of the 22 lines, 1 stops after the entry line, 7 in the middle of the TX FOD lines, and 21
	// just before the size line.
	for (size_t after : { size_t(1), size_t(7), size_t(21) }) {
		dt_blob blob = dt_load(fixture_path("log_order.dts"));
		device_node np{ blob.data.data(), dt_choose_node(blob, "").offset };
		mask_switch s{ {}, after };
		parse_options o;
		o.log_mask = 7;
		o.sink = switch_mask;
		o.sink_ctx = &s;
		ASSERT_EQ(parse_once(&np, o).rc, 0);
		EXPECT_EQ(s.lines, std::vector<std::string>(log_order_lines.begin(),
							    log_order_lines.begin() + (long)after))
			<< "mask cleared after line " << after;
	}
}

// Run after the mask tests in one process, this also needs the level to be back at 7.
TEST(Log, TagStartsWithErrorWarningAndInfo)
{
	EXPECT_STREQ(qv7042_log_tag.name, "wireless_qv7042_dts");
	EXPECT_EQ(qv7042_log_tag.level, 7u);
}
} // namespace

namespace {
TEST(Log, TagTextIsPartOfTheFormatNotReadFromTheTag)
{
	const char *old = qv7042_log_tag.name;
	qv7042_log_tag.name = "changed_at_run_time";
	chip_parse p = parse_fixture("log_order.dts");
	// Restored before the assertion, since a failing ASSERT_EQ returns at once and would leave the
	// changed name to later tests.
	qv7042_log_tag.name = old;
	ASSERT_EQ(p.r.rc, 0);
	EXPECT_EQ(p.r.log, log_order_lines) << "actual:\n" << join_lines(p.r.log);
}
} // namespace
