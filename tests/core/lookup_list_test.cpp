// The tool lists a node's properties once and answers each look-up from that
// list; a parse over the list must see exactly what libfdt's own look-up of
// each name gives: the same values at the same addresses, the same lengths,
// the same missing names, and so the same block and lines.
#include "support.h"

#include "include/kernel/kernel_env.h" // kfree, to release the blocks

#include <dirent.h>

extern "C" {
#include <libfdt.h>
}

namespace {
struct lookup {
	std::string name;
	const void *value;
	int len;
	bool operator==(const lookup &) const = default;
};

void PrintTo(const lookup &l, std::ostream *os)
{
	*os << l.name << " -> " << l.value << " (" << l.len << " bytes)";
}

void record(void *ctx, const device_node *, const char *name, const void *value, int len)
{
	static_cast<std::vector<lookup> *>(ctx)->push_back({ name, value, len });
}

struct traced {
	int rc;
	bytes block;
	std::vector<std::string> log;
	std::vector<lookup> lookups;
};

traced parse_traced(device_node np)
{
	traced t;
	host_property_observer old_obs;
	void *old_ctx;
	host_set_property_observer(record, &t.lookups, &old_obs, &old_ctx);
	parse_result r = parse_direct(&np);
	host_set_property_observer(old_obs, old_ctx);
	t.rc = r.rc;
	t.block = kept_block(r);
	t.log = r.log;
	kfree(r.para);
	return t;
}

void expect_same_parse(const void *blob, int node)
{
	std::vector<host_fdt_property> props = host_fdt_list_properties(blob, node);
	traced walked = parse_traced(device_node{ blob, node });
	traced listed = parse_traced(device_node{ blob, node, &props });
	EXPECT_EQ(listed.rc, walked.rc);
	EXPECT_TRUE(blocks_equal(walked.block, listed.block));
	EXPECT_EQ(listed.log, walked.log);
	EXPECT_EQ(listed.lookups, walked.lookups);
	// An empty trace on both sides would compare equal and say nothing.
	EXPECT_FALSE(walked.lookups.empty());
}

// Every chip node of a blob.
std::vector<int> chip_nodes(const void *blob)
{
	std::vector<int> nodes;
	for (int n = fdt_node_offset_by_compatible(blob, -1, "qv7042,adsp"); n >= 0;
	     n = fdt_node_offset_by_compatible(blob, n, "qv7042,adsp"))
		nodes.push_back(n);
	return nodes;
}

// A tree built with libfdt's sequential-write calls, which (unlike dtc)
// let one node carry a name twice.
struct raw_prop {
	const char *name;
	std::string value; // as stored, NULs included
};

std::vector<char> raw_tree(const std::vector<raw_prop> &props)
{
	std::vector<char> b(64 * 1024);
	bool ok = fdt_create(b.data(), (int)b.size()) == 0 && fdt_finish_reservemap(b.data()) == 0 &&
		  fdt_begin_node(b.data(), "") == 0 && fdt_begin_node(b.data(), "chip") == 0;
	for (const raw_prop &p : props)
		ok = ok && fdt_property(b.data(), p.name, p.value.data(), (int)p.value.size()) == 0;
	ok = ok && fdt_end_node(b.data()) == 0 && fdt_end_node(b.data()) == 0 && fdt_finish(b.data()) == 0;
	if (!ok)
		throw std::runtime_error("building the raw tree failed");
	return b;
}

std::string strings(std::initializer_list<std::string> list)
{
	std::string s;
	for (const std::string &e : list)
		s += e + '\0';
	return s;
}
} // namespace

TEST(LookupList, AnswersAsLibfdtOnTheFixturesAndTheExample)
{
	std::vector<std::string> files = { QV7042_EXAMPLE_DTS };
	DIR *d = opendir(QV7042_FIXTURE_DIR);
	ASSERT_NE(d, nullptr);
	for (dirent *e; (e = readdir(d));)
		if (std::string(e->d_name).ends_with(".dts"))
			files.push_back(fixture_path(e->d_name));
	closedir(d);

	size_t nodes = 0;
	for (const std::string &f : files) {
		dt_blob blob = dt_load(f);
		for (int node : chip_nodes(blob.data.data())) {
			SCOPED_TRACE(f + " at offset " + std::to_string(node));
			expect_same_parse(blob.data.data(), node);
			nodes++;
		}
	}
	EXPECT_GE(nodes, files.size()); // two_chips has two, no_chip none
}

// What dtc never writes: a name twice (the first one counts), an empty value,
// names that only begin or end like one the parse asks for, and a node
// without properties.
TEST(LookupList, AnswersAsLibfdtOnNodesDtcWouldNotWrite)
{
	const std::vector<std::vector<raw_prop>> trees = {
		{ { "fod_para_group", strings({ "8866", "rx_fod_5v_5v_common", "rx_fod_9v_5v_common",
						 "rx_fod_15v_9v_common", "rx_fod_20v_15v_common" }) },
		  { "fod_para_group", strings({ "8867", "a", "b", "c", "d" }) },
		  { "gpio_en", std::string("\0\0\0\x07", 4) },
		  { "gpio_en", std::string("\0\0\0\x09", 4) } },
		{ { "gpio_en", "" }, { "rx_fod_5v_5v_common", "" }, { "fod_para_group", "" } },
		{ { "gpio_e", std::string("\0\0\0\x01", 4) }, { "gpio_en_", std::string("\0\0\0\x02", 4) },
		  { "fod_para_grou", strings({ "8866" }) }, { "xfod_para_group", strings({ "8866" }) } },
		{},
	};
	for (size_t i = 0; i < trees.size(); i++) {
		SCOPED_TRACE("tree " + std::to_string(i));
		std::vector<char> b = raw_tree(trees[i]);
		expect_same_parse(b.data(), fdt_path_offset(b.data(), "/chip"));
	}
}
