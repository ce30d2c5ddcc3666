// decode's JSON of a parsed block gives back the values of the node it came
// from: every property of the node is looked up in it by name and compared.
#include "tool_support.h"
#include "tools/block/decode.h"
#include "tools/parse_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

extern "C" {
#include <libfdt.h>
}

namespace {
struct node_prop {
	std::string name;
	std::vector<unsigned char> value;
};

// Copies names and values out of the blob. The values stay raw: cells are big-endian and strings
// end in a zero byte.
std::vector<node_prop> props_of(const dt_blob &blob, int node)
{
	std::vector<node_prop> out;
	for (const host_fdt_property &p : host_fdt_list_properties(blob.data.data(), node))
		out.push_back({ p.name, std::vector<unsigned char>(p.value, p.value + p.len) });
	return out;
}

// Splits a string list at its zero bytes: "450", "-300" with their terminators give two elements.
// An empty string is kept, so later positions do not shift; bytes after the last zero are dropped.
std::vector<std::string> strings_of(const std::vector<unsigned char> &v)
{
	std::vector<std::string> out;
	std::string cur;
	for (unsigned char c : v) {
		if (c) {
			cur += (char)c;
		} else {
			out.push_back(cur);
			cur.clear();
		}
	}
	return out;
}

// Needs at least four bytes; the caller checks the size. 00 00 05 46 gives 1350. The cast comes
// before the shift so that a first byte of 0x80 or more does not shift into the sign bit of an
// int.
uint32_t be32(const std::vector<unsigned char> &v)
{
	return (uint32_t)v[0] << 24 | (uint32_t)v[1] << 16 | (uint32_t)v[2] << 8 | v[3];
}

// Properties the comparison skips. Any other property of the node must have its counterpart in the
// JSON, or the test fails.
const std::set<std::string> not_for_the_module = { "compatible", "reg", "status",
						   "interrupt-parent", "interrupts",
						   "pinctrl-names", "pinctrl-0", "phandle" };

// The decimal tables of the shared parsers: the block region and the record's
// members in row order.
const std::map<std::string, std::pair<std::string, std::vector<std::string>>> tables = {
	{ "rx_temp_para", { "temp_para", { "temp_lth", "temp_hth", "iout_max", "temp_back" } } },
	{ "rx_time_para", { "time_para", { "time_th", "iout_max" } } },
	{ "rx_mode_cfg_para", { "mode_cfg_para", { "vout", "ask_mode_cfg" } } },
};

// In the order of the property's bytes: byte v of dummy_config belongs to name v.
const char *const dummy_slots[] = {
	"QV7042_DUMMY_LOAD_CONFIG_SSP",	  "QV7042_DUMMY_LOAD_CONFIG_NOMOD_B",
	"QV7042_DUMMY_LOAD_CONFIG_MOD_B", "QV7042_DUMMY_LOAD_CONFIG_NOMOD",
	"QV7042_DUMMY_LOAD_CONFIG_MOD",	  "QV7042_DUMMY_LOAD_CONFIG_NOMOD_NOIOUT",
	"QV7042_DUMMY_LOAD_CONFIG_NOIOUT",
};

ordered_json bytes_json(const std::vector<unsigned char> &v)
{
	ordered_json a = ordered_json::array();
	for (unsigned char c : v)
		a.push_back(c);
	return a;
}

// The list holds five strings per group, a hexadecimal version and then four set names. Group 1
// starts at list[5], and its rx_fod[0] is list[6]. Groups beyond the end of the list must read as
// zero.
void expect_groups(const ordered_json &j, const std::vector<std::string> &list)
{
	const ordered_json &groups = j.at("multi_tx_config");
	ASSERT_EQ(groups.size(), 15u);
	for (size_t a = 0; a < 15; a++) {
		const ordered_json &g = groups[a];
		uint32_t want = a * 5 < list.size() ? (uint32_t)std::stoul(list[a * 5], nullptr, 16) : 0;
		EXPECT_EQ(std::stoul(g.at("tx_version").get<std::string>(), nullptr, 16), want)
			<< "multi_tx_config[" << a << "].tx_version";
		EXPECT_EQ(g.at("reserved"), 0) << "multi_tx_config[" << a << "].reserved";
		for (size_t c = 1; c < 5; c++) {
			const ordered_json &w = g.at("rx_fod")[c - 1];
			std::string where = "multi_tx_config[" + std::to_string(a) + "].rx_fod[" +
					    std::to_string(c - 1) + "]";
			if (a * 5 + c < list.size()) {
				EXPECT_EQ(w.at("set"), list[a * 5 + c]) << where;
			} else {
				EXPECT_EQ(w.at("index"), 0) << where;
			}
		}
	}
}

class DecodeGivesBackTheNode : public testing::TestWithParam<const char *> {};

TEST_P(DecodeGivesBackTheNode, EveryProperty)
{
	// A parameter without a slash names a fixture; one with a slash is used as a path.
	std::string path = std::string(GetParam()).find('/') == std::string::npos
				   ? fixture(GetParam())
				   : std::string(GetParam());
	dt_blob blob = dt_load(path);
	int node = dt_choose_node(blob, "").offset;
	parse_result r = parse_node(blob, node, 0);
	ASSERT_EQ(r.rc, 0);
	ordered_json j = decode_json(r.block);

	for (const node_prop &p : props_of(blob, node)) {
		SCOPED_TRACE("property " + p.name);
		if (not_for_the_module.count(p.name))
			continue;
		// The special properties are matched by name before the size test below, since a string
		// such as "450" with its terminator is also four bytes long and would be taken for a cell.
		if (p.name == "fod_para_group") {
			expect_groups(j, strings_of(p.value));
		} else if (tables.count(p.name)) {
			// The strings run through the table row by row. With the four members of temp_para,
			// string 6 is record 6 / 4 = 1, member 6 % 4 = 2, iout_max.
			const auto &[region, members] = tables.at(p.name);
			std::vector<std::string> s = strings_of(p.value);
			for (size_t k = 0; k < s.size(); k++) {
				const ordered_json &rec = j.at(region).at(k / members.size());
				EXPECT_EQ(rec.at(members[k % members.size()]), std::stol(s[k]))
					<< region << "[" << k / members.size() << "]."
					<< members[k % members.size()];
			}
		} else if (p.name == "dummy_config") {
			for (size_t v = 0; v < 7; v++)
				EXPECT_EQ(j.at("dummy_config").at(dummy_slots[v]), p.value[v])
					<< "dummy_config." << dummy_slots[v];
		} else if (p.name.rfind("rx_fod_", 0) == 0) {
			// The entry is found by its set name, then its index must equal its position in the
			// array.
			const ordered_json &sets = j.at("rx_fod_data_config");
			ASSERT_EQ(sets.size(), 9u);
			size_t i = 0;
			while (i < sets.size() && sets[i].at("set") != p.name)
				i++;
			ASSERT_LT(i, sets.size()) << "no entry for the set";
			EXPECT_EQ(sets[i].at("index"), i) << "rx_fod_data_config[" << i << "].index";
			EXPECT_EQ(sets[i].at("rx_fod"), bytes_json(p.value))
				<< "rx_fod_data_config[" << i << "].rx_fod";
		} else if (p.value.size() == 4) {
			std::string field = p.name == "tx_fod_fop_th" ? "tx_fod_fop" : p.name;
			ASSERT_TRUE(j.contains(field)) << "no field " << field;
			// Both sides are compared as 32-bit patterns, so a field decoded as -1 matches the
			// cell 0xffffffff.
			EXPECT_EQ((uint32_t)j.at(field).get<int64_t>(), be32(p.value)) << field;
		} else {
			ASSERT_TRUE(j.contains(p.name)) << "no field " << p.name;
			EXPECT_EQ(j.at(p.name), bytes_json(p.value)) << p.name;
		}
	}
	// The loop visits only properties the node has; this field is compared on its own and must be
	// eight zero bytes for both trees.
	EXPECT_EQ(j.at("rx_ldo_cfg_12v"), bytes_json(std::vector<unsigned char>(8, 0)));
}

// The names are given by hand because googletest does not allow dots or slashes in a test name.
INSTANTIATE_TEST_SUITE_P(Trees, DecodeGivesBackTheNode,
			 testing::Values("base.dts", TOOL_EXAMPLE_DTS),
			 [](const testing::TestParamInfo<const char *> &i) {
				 return i.index == 0 ? std::string("base") : std::string("example_board");
			 });

TEST(Decode, RejectsAnythingButABlock)
{
	// Empty, one byte short and one byte long: both the file loader and the decoder must refuse
	// each size.
	for (size_t n : { size_t(0), layout_block_size() - 1, layout_block_size() + 1 }) {
		std::string path = write_scratch("size" + std::to_string(n) + ".bin", std::string(n, 'x'));
		EXPECT_THROW(load_block_file(path), std::exception) << n << " bytes";
		EXPECT_THROW(decode_json(std::vector<unsigned char>(n)), std::exception) << n << " bytes";
	}
}

TEST(Decode, TextShowsEveryFieldGroupedAndFoldsZeroRecords)
{
	std::vector<unsigned char> b = block_of(fixture("base.dts"));
	// The seven dummy_config bytes lie at 1096 to 1102, so this is the byte right after them. The
	// text must report it as never written, yet not zero.
	b[1103] = 0x7f; // a gap that no step writes
	std::ostringstream out;
	write_decode_text(out, b);
	std::string t = out.str();
	// Strings that begin with a newline also pin the start of the line, and with it the offset
	// column.
	for (const char *want :
	     { "\nLDO configuration\n", "   100  gpio_en ", "258\n", "temp_para[2]", "temp_lth=450",
	       "iout_max=-300", "rx_fod_9v_5v_rz19k  index=3",
	       "tx_version=0x8a01", "rx_fod[1]=3 (rx_fod_9v_5v_rz19k)", "multi_tx_config[3..14]",
	       "time_para[3..6]", "QV7042_DUMMY_LOAD_CONFIG_NOIOUT", "(never written, yet not zero)",
	       // The values of a group in one column, after its longest name.
	       "\n  1096  dummy_config.QV7042_DUMMY_LOAD_CONFIG_SSP          1\n",
	       "\n  1101  dummy_config.QV7042_DUMMY_LOAD_CONFIG_NOMOD_NOIOUT 6\n" })
		EXPECT_NE(t.find(want), std::string::npos) << "missing \"" << want << "\" in:\n" << t;
}

// How the text form folds all-zero records, on a parsed block with records
// cleared: a record of an unlabelled table gets one "all zero" line even when
// it is alone; a named record (an RX FOD set) keeps its own line and its name.
struct fold_case {
	// Becomes part of the test name, so it must be unique and hold only letters, digits and
	// underscores.
	const char *name;
	std::vector<std::pair<unsigned, unsigned>> cleared; // offset, size
	const char *line_start;                             // offset and name of the line
	const char *line_rest;                              // what follows, trimmed
};

void PrintTo(const fold_case &c, std::ostream *os)
{
	*os << c.name;
}

class DecodeFolding : public testing::TestWithParam<fold_case> {};

TEST_P(DecodeFolding, ZeroRecordLine)
{
	const fold_case &c = GetParam();
	std::vector<unsigned char> b = block_of(TOOL_EXAMPLE_DTS);
	// A temp_para record takes 16 bytes, so clearing 32 from offset 228 empties records 1 and 2,
	// and the text must fold them into temp_para[1..2].
	for (const auto &[off, size] : c.cleared)
		std::fill(b.begin() + off, b.begin() + off + size, 0);
	std::ostringstream out;
	write_decode_text(out, b);
	std::istringstream lines(out.str());
	std::vector<std::string> found;
	for (std::string l; std::getline(lines, l);) {
		if (l.compare(0, strlen(c.line_start), c.line_start) != 0)
			continue;
		// Drops the padding before the value, so the expected text does not depend on the column
		// width.
		std::string rest = l.substr(strlen(c.line_start));
		rest.erase(0, rest.find_first_not_of(' '));
		found.push_back(rest);
	}
	// Comparing the whole list demands exactly one matching line; a missing or repeated one fails.
	EXPECT_EQ(found, std::vector<std::string>{ c.line_rest }) << out.str();
}

// The labelled record is 31 bytes, an index and 30 data bytes. Clearing it also sets its index to
// 0, yet the line must still carry the name of entry 1.
INSTANTIATE_TEST_SUITE_P(
	Records, DecodeFolding,
	testing::Values(
		fold_case{ "single_unlabelled", { { 228, 16 } }, "   228  temp_para[1] ", "all zero" },
		fold_case{ "run_unlabelled", { { 228, 32 } }, "   228  temp_para[1..2] ", "all zero" },
		fold_case{ "single_labelled",
			   { { 347, 31 } },
			   "   347  rx_fod_data_config[1] ",
			   "rx_fod_9v_5v_common  (all zero)  index=0  rx_fod=00 00 00 00 00 00 00 00 00 00 "
			   "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }),
	[](const testing::TestParamInfo<fold_case> &i) { return std::string(i.param.name); });
} // namespace
