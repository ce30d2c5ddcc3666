// The entry point's contract: argument checks, the two allocations and their
// failures, hand-over, and independent calls; and the parse helper every
// caller runs it through leaving the mask, the sink and the allocator as found.
#include "support.h"

#include "host/host_env.h"
#include "include/kernel/kernel_env.h" // kfree, to release the blocks
#include "qv7042_adsp/qv7042_adsp.h"
#include "qv7042_adsp/qv7042_log.h"
#include "tools/parse_run.h"

#include <cstring>

namespace {
// One direct call with the log recorded and the allocator counted; para and
// size, when given, are read before the call and written back after it.
parse_result call(device_node *np, qv7042_adsp_config **para, u32 *size, unsigned int mask = 7,
		  long fail_at = 0)
{
	parse_options o;
	o.log_mask = mask;
	o.fail_at = fail_at;
	o.null_para = !para;
	o.null_size = !size;
	if (para)
		o.para_before = *para;
	if (size)
		o.size_before = *size;
	parse_result r = parse_direct(np, o);
	if (para)
		*para = r.para;
	if (size)
		*size = r.size;
	return r;
}

const std::string entry_line = "<3>[E/wireless_qv7042_dts] qv7042_adsp_parse_dts in";
const std::string null_line = "<3>[E/wireless_qv7042_dts] np or para is null";

struct null_case {
	const char *name;
	bool np, para, size; // which arguments are given
};

std::ostream &operator<<(std::ostream &o, const null_case &c)
{
	return o << c.name;
}

const null_case null_cases[] = {
	{ "NullNp", false, true, true },
	{ "NullPara", true, false, true },
	{ "NullSize", true, true, false },
	{ "AllNull", false, false, false },
};

class NullArgument : public ::testing::TestWithParam<null_case> {};

TEST_P(NullArgument, GivesMinus22TwoLinesAndTouchesNothing)
{
	const null_case &c = GetParam();
	dt_blob blob = compile_dts_text(chip_source("gpio_en = <1>;"));
	device_node node{ blob.data.data(), dt_choose_node(blob, "").offset };
	auto *sentinel = reinterpret_cast<qv7042_adsp_config *>(0x1234);
	qv7042_adsp_config *cfg = sentinel;
	u32 size = 0xdeadbeef;

	for (unsigned int mask : { 7u, 1u, 4u, 0u }) {
		parse_result r = call(c.np ? &node : nullptr, c.para ? &cfg : nullptr,
				      c.size ? &size : nullptr, mask);
		EXPECT_EQ(r.rc, -22) << "mask " << mask;
		EXPECT_EQ(r.attempts, 0) << "allocations attempted with mask " << mask;
		EXPECT_EQ(cfg, sentinel) << "para written";
		EXPECT_EQ(size, 0xdeadbeefu) << "size written";
		std::vector<std::string> expected;
		if (mask & 1)
			expected = { entry_line, null_line };
		EXPECT_EQ(r.log, expected) << "mask " << mask << ":\n" << join_lines(r.log);
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, NullArgument, ::testing::ValuesIn(null_cases),
			 [](const auto &info) { return std::string(info.param.name); });

TEST(NullArgument, NodeIsNotReadWhenParaIsNull)
{
	dt_blob blob = compile_dts_text(chip_source("gpio_en = <1>;"));
	device_node node{ blob.data.data(), dt_choose_node(blob, "").offset };
	std::vector<std::string> asked;
	host_set_property_observer(
		[](void *ctx, const device_node *, const char *name, const void *, int) {
			static_cast<std::vector<std::string> *>(ctx)->push_back(name);
		},
		&asked);
	u32 size = 0;
	parse_result r = call(&node, nullptr, &size);
	host_set_property_observer(nullptr, nullptr);
	EXPECT_EQ(r.rc, -22);
	EXPECT_TRUE(asked.empty()) << join_lines(asked);
}

// Each of the two allocations failing: -12, only the entry line, whatever was
// taken released, and neither out-pointer written.
struct alloc_failure_case {
	const char *name;
	long fail_at;              // which allocation fails (1: the working record)
	long attempts, allocs, frees;
};

std::ostream &operator<<(std::ostream &o, const alloc_failure_case &c)
{
	return o << c.name;
}

class AllocationFailure : public ::testing::TestWithParam<alloc_failure_case> {};

TEST_P(AllocationFailure, GivesMinus12OnlyTheEntryLineAndReleasesWhatWasTaken)
{
	const alloc_failure_case &c = GetParam();
	dt_blob blob = compile_dts_text(chip_source("gpio_en = <1>;"));
	device_node node{ blob.data.data(), dt_choose_node(blob, "").offset };
	auto *sentinel = reinterpret_cast<qv7042_adsp_config *>(0x1234);
	qv7042_adsp_config *cfg = sentinel;
	u32 size = 0xdeadbeef;
	parse_result r = call(&node, &cfg, &size, 7, c.fail_at);
	EXPECT_EQ(r.rc, -12);
	EXPECT_EQ(r.log, std::vector<std::string>{ entry_line }) << join_lines(r.log);
	EXPECT_EQ(r.attempts, c.attempts);
	EXPECT_EQ(r.allocs, c.allocs);
	EXPECT_EQ(r.frees, c.frees) << "working record not released";
	EXPECT_EQ(cfg, sentinel) << "para written";
	EXPECT_EQ(size, 0xdeadbeefu) << "size written";
}

INSTANTIATE_TEST_SUITE_P(Allocation, AllocationFailure,
			 ::testing::Values(alloc_failure_case{ "First", 1, 1, 0, 0 },
					   alloc_failure_case{ "Second", 2, 2, 1, 1 }),
			 [](const auto &info) { return std::string(info.param.name); });

TEST(Allocation, SuccessAllocatesTwiceAndReleasesOnlyTheWorkingRecord)
{
	dt_blob blob = compile_dts_text(chip_source("gpio_en = <1>;"));
	device_node node{ blob.data.data(), dt_choose_node(blob, "").offset };
	qv7042_adsp_config *cfg = nullptr;
	u32 size = 0;
	parse_result r = call(&node, &cfg, &size);
	ASSERT_EQ(r.rc, 0);
	EXPECT_EQ(r.attempts, 2);
	EXPECT_EQ(r.allocs, 2);
	EXPECT_EQ(r.frees, 1);
	EXPECT_EQ(size, block_size);
	ASSERT_NE(cfg, nullptr);
	kfree(cfg);
}

TEST(Allocation, NoParseLeaksWhateverTheNode)
{
	// The allocator counts: every parse_node call (which frees the block it
	// gets) must end with as many frees as allocations.
	for (const char *props : { "", "fod_para_group = \"8865\";", "fod_para_group = \"8866\", \"x\";" }) {
		chip_parse p = parse_chip(props);
		ASSERT_EQ(p.r.rc, 0);
		EXPECT_EQ(p.r.allocs, 2) << props;
		EXPECT_EQ(p.r.frees, 2) << props;
	}
}

TEST(Calls, TwoCallsGiveEqualDistinctBlocks)
{
	dt_blob blob = dt_load(QV7042_EXAMPLE_DTS);
	device_node node{ blob.data.data(), dt_choose_node(blob, "").offset };
	qv7042_adsp_config *a = nullptr, *b = nullptr;
	u32 size_a = 0, size_b = 0;
	ASSERT_EQ(call(&node, &a, &size_a).rc, 0);
	ASSERT_EQ(call(&node, &b, &size_b).rc, 0);
	ASSERT_NE(a, nullptr);
	ASSERT_NE(b, nullptr);
	EXPECT_NE(a, b);
	EXPECT_EQ(size_a, block_size);
	EXPECT_EQ(size_b, block_size);
	bytes ba(reinterpret_cast<unsigned char *>(a), reinterpret_cast<unsigned char *>(a) + block_size);
	bytes bb(reinterpret_cast<unsigned char *>(b), reinterpret_cast<unsigned char *>(b) + block_size);
	EXPECT_TRUE(blocks_equal(ba, bb));
	// Writing one block leaves the other alone.
	memset(a, 0xaa, block_size);
	bytes after(reinterpret_cast<unsigned char *>(b), reinterpret_cast<unsigned char *>(b) + block_size);
	EXPECT_TRUE(blocks_equal(bb, after));
	kfree(a);
	kfree(b);
}

// Every suite, the tool and the fuzzers run their parses through parse_once,
// so a mask, sink or planned failure it left behind would change the next
// parse's log or make it fail for no reason of its own.
TEST(ParseOnce, PutsTheMaskAndTheSinkBack)
{
	dt_blob blob = compile_dts_text(chip_source("gpio_en = <1>;"));
	device_node node{ blob.data.data(), dt_choose_node(blob, "").offset };
	std::vector<std::string> outer;
	host_printk_sink old_sink;
	void *old_ctx;
	host_set_printk_sink(
		[](void *ctx, int level, const std::string &text) {
			static_cast<std::vector<std::string> *>(ctx)->push_back(host_log_line(level, text));
		},
		&outer, &old_sink, &old_ctx);
	unsigned int old_mask = __atomic_exchange_n(&qv7042_log_tag.level, 5u, __ATOMIC_RELAXED);
	parse_options o;
	o.log_mask = 1;
	parse_result r = parse_once(&node, o);
	unsigned int mask_after = __atomic_load_n(&qv7042_log_tag.level, __ATOMIC_RELAXED);
	_printk(KERN_INFO "after the parse\n");
	__atomic_store_n(&qv7042_log_tag.level, old_mask, __ATOMIC_RELAXED);
	host_set_printk_sink(old_sink, old_ctx);

	ASSERT_EQ(r.rc, 0);
	EXPECT_EQ(r.log, std::vector<std::string>{ entry_line }) << join_lines(r.log);
	EXPECT_EQ(mask_after, 5u);
	EXPECT_EQ(outer, std::vector<std::string>{ "<6>after the parse" }) << join_lines(outer);
	EXPECT_EQ(r.block.size(), block_size);
	EXPECT_EQ(r.para, nullptr) << "the released block handed out";
	EXPECT_EQ(r.frees, 2) << "the block not released";
}

TEST(ParseOnce, WithdrawsAPlannedFailureTheParseDidNotReach)
{
	dt_blob blob = compile_dts_text(chip_source("gpio_en = <1>;"));
	device_node node{ blob.data.data(), dt_choose_node(blob, "").offset };
	parse_options o;
	o.fail_at = 3; // a parse makes two attempts
	parse_result first = parse_once(&node, o);
	parse_result next = parse_once(&node, parse_options{});
	EXPECT_EQ(first.rc, 0);
	EXPECT_EQ(first.attempts, 2);
	EXPECT_EQ(next.rc, 0) << "the next parse's first allocation failed";
}
} // namespace
