// The walk's line of each node against libfdt's own answers: the parents by
// fdt_parent_offset, the path by fdt_get_path, over fixtures with buses,
// disabled nodes and overlay fragments, and a root that has a name.
#include "tool_support.h"

#include "tools/input/dt_walk.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {
struct walk_case {
	const char *name;
	const char *fixture;
	size_t least_nodes; // the walk must see at least these many
};

void PrintTo(const walk_case &c, std::ostream *os)
{
	*os << c.name;
}

const walk_case walk_cases[] = {
	{ "base", "base.dts", 3 },
	{ "board_with_buses", "boards/board_hdk.dts", 8 },
	{ "disabled_bus", "boards/board_laptop.dts", 5 },
	{ "overlay_fragments", "boards/ovl_add_charger.dts", 5 },
	{ "two_chips", "charger_board.dts", 3 },
};

// The nodes above node, root first, the slow way: a parent look-up each.
dt_line parents_of(const void *fdt, int node)
{
	dt_line line = { node };
	for (int at = node; at > 0;) {
		at = fdt_parent_offset(fdt, at);
		if (at < 0)
			return {};
		line.insert(line.begin(), at);
	}
	return line;
}

class DtWalk : public testing::TestWithParam<walk_case> {};

TEST_P(DtWalk, GivesLibfdtsParentsAndPaths)
{
	const walk_case &c = GetParam();
	dt_blob blob = dt_load(fixture(c.fixture), { fixture("boards/include") });
	const void *fdt = blob.data.data();
	size_t seen = 0;
	dt_walk(fdt, [&](int node, const dt_line &line) {
		seen++;
		ASSERT_FALSE(line.empty());
		EXPECT_EQ(line.back(), node);
		EXPECT_EQ(line, parents_of(fdt, node)) << "node at " << node;
		EXPECT_EQ(line, dt_line_to(fdt, node)) << "node at " << node;
		EXPECT_EQ(dt_line_path(fdt, line), dt_node_path(fdt, node));
		EXPECT_EQ(dt_line_path(fdt, line, line.size() - 1),
			  line.size() > 1 ? dt_node_path(fdt, line[line.size() - 2]) : "");
	});
	EXPECT_GE(seen, c.least_nodes);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DtWalk, testing::ValuesIn(walk_cases),
			 [](const auto &info) { return std::string(info.param.name); });

// A root with a name of its own (dtc never writes one): paths are spelt as
// fdt_get_path spells them, and an offset inside a node is no node's.
TEST(DtWalkOdd, NamedRootAndOffsetsThatAreNoNode)
{
	std::vector<char> buf(512);
	void *fdt = buf.data();
	ASSERT_EQ(fdt_create(fdt, (int)buf.size()), 0);
	ASSERT_EQ(fdt_finish_reservemap(fdt), 0);
	ASSERT_EQ(fdt_begin_node(fdt, "top"), 0);
	ASSERT_EQ(fdt_property_u32(fdt, "cell", 1), 0);
	ASSERT_EQ(fdt_begin_node(fdt, "child@1"), 0);
	ASSERT_EQ(fdt_end_node(fdt), 0);
	ASSERT_EQ(fdt_end_node(fdt), 0);
	ASSERT_EQ(fdt_finish(fdt), 0);
	int child = fdt_next_node(fdt, 0, nullptr);
	ASSERT_GT(child, 0);
	EXPECT_EQ(dt_line_path(fdt, { 0 }), dt_node_path(fdt, 0));
	EXPECT_EQ(dt_line_path(fdt, { 0, child }), dt_node_path(fdt, child));
	EXPECT_EQ(dt_line_to(fdt, child), (dt_line{ 0, child }));
	EXPECT_EQ(dt_line_to(fdt, child - 4), dt_line{}) << "an offset inside the root";
	EXPECT_EQ(dt_line_to(fdt, (int)buf.size()), dt_line{}) << "an offset past the tree";
}
} // namespace
