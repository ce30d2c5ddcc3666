// Allocation failure: for every allocation a parse makes, a run in which that one
// fails must return -ENOMEM, leave para and size as they were, release whatever
// it had taken, and say nothing but the entry line.
#include "robust_support.h"

#include <gtest/gtest.h>

namespace {
struct node_case {
	const char *name;
	std::string (*source)();
};

// Test names and messages show the case by its name.
void PrintTo(const node_case &c, std::ostream *os)
{
	*os << c.name;
}

std::string fod_groups_75()
{
	std::string list;
	for (int g = 0; g < 15; g++)
		list += std::string(g ? ", " : "") + "\"" + std::to_string(8866 + g) +
			"\", \"rx_fod_5v_5v_common\", \"rx\", \"rx_fod_15v\", \"nothing\"";
	return chip_source("fod_para_group = " + list + ";");
}

// More strings than the groups hold: the reader refuses the list with an error line.
std::string fod_list_too_long()
{
	std::string list = "\"8866\"";
	for (int i = 0; i < 80; i++)
		list += ", \"x\"";
	return chip_source("fod_para_group = " + list + ";");
}

const node_case node_cases[] = {
	{ "example_board", [] { return std::string(); } },
	{ "no_properties", [] { return chip_source(""); } },
	{ "fifteen_groups", fod_groups_75 },
	{ "list_too_long", fod_list_too_long },
};

class alloc_failure : public ::testing::TestWithParam<node_case> {};

TEST_P(alloc_failure, each_allocation_failing_returns_enomem_and_releases_everything)
{
	std::string source = GetParam().source();
	dt_blob blob = source.empty() ? example_blob() : compile_dts_text(source);
	int node = dt_choose_node(blob, "").offset;

	// How many allocations a good parse makes, so that each one can be failed.
	parse_result good = parse_direct(blob, node, mask_left_alone());
	ASSERT_EQ(good.rc, 0);
	long attempts = good.attempts;
	const std::vector<unsigned char> good_block = kept_block(good);
	kfree(good.para);
	ASSERT_GE(attempts, 1) << "the parse allocated nothing";

	qv7042_adsp_config *const para_before = reinterpret_cast<qv7042_adsp_config *>(&good);
	const u32 size_before = 0xdeadbeef;
	for (long n = 1; n <= attempts; n++) {
		SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(attempts) +
			     " fails");
		parse_result p = parse_direct(blob, node, mask_left_alone(para_before, size_before, n));

		EXPECT_EQ(p.rc, -12);
		EXPECT_EQ(p.para, para_before) << "para written on failure";
		EXPECT_EQ(p.size, size_before) << "size written on failure";
		EXPECT_EQ(p.attempts, n) << "allocation attempts after the failed one";
		EXPECT_EQ(p.allocs, p.frees) << "allocations left unreleased";
		ASSERT_EQ(p.log.size(), 1u) << "lines logged: " << p.log.size();
		EXPECT_EQ(p.log[0], "<3>[E/wireless_qv7042_dts] qv7042_adsp_parse_dts in");
	}

	// The allocator works again, and the parse with it.
	parse_result again = parse_direct(blob, node, mask_left_alone());
	EXPECT_EQ(again.rc, 0);
	EXPECT_EQ(kept_block(again), good_block) << "block after the failed runs";
	kfree(again.para);
}

INSTANTIATE_TEST_SUITE_P(nodes, alloc_failure, ::testing::ValuesIn(node_cases),
			 [](const ::testing::TestParamInfo<node_case> &i) { return i.param.name; });
} // namespace
