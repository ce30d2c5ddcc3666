// check on trees with planted mistakes: every planted property is named, with
// the kind of finding expected, and nothing else is reported. The fixtures
// list their mistakes in their opening comment ("planted: property:kind",
// "consequence: property" for what follows from them).
#include "live_tree_dir.h"
#include "tool_support.h"
#include "tools/check/check.h"
#include "tools/edit_distance.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

namespace {
struct planted {
	std::string property, kind;
};

struct expectation {
	std::vector<planted> mistakes;
	std::set<std::string> consequences;
};

expectation read_expectation(const std::string &path)
{
	std::ifstream in(path);
	expectation e;
	std::string line;
	static const std::regex tag(R"(^\s*\*?\s*(planted|consequence):(.*)$)");
	while (std::getline(in, line)) {
		std::smatch m;
		if (!std::regex_match(line, m, tag))
			continue;
		std::istringstream words(m[2].str());
		for (std::string w; words >> w;) {
			if (m[1] == "consequence") {
				e.consequences.insert(w);
				continue;
			}
			size_t colon = w.rfind(':');
			e.mistakes.push_back({ w.substr(0, colon), w.substr(colon + 1) });
		}
	}
	return e;
}

bool names(const finding &f, const std::string &prop)
{
	return f.property == prop ||
	       std::find(f.related.begin(), f.related.end(), prop) != f.related.end();
}

std::string listing(const check_report &r)
{
	std::ostringstream s;
	write_check_text(s, r);
	return s.str();
}

check_report expect_findings(const std::string &path, const expectation &want)
{
	dt_blob blob = dt_load(path);
	check_report r = check_node(blob, dt_choose_node(blob, "").offset);
	for (const planted &p : want.mistakes) {
		bool found = std::any_of(r.findings.begin(), r.findings.end(), [&](const finding &f) {
			return names(f, p.property) && finding_kind_name(f.kind) == p.kind;
		});
		EXPECT_TRUE(found) << "no " << p.kind << " finding naming " << p.property << " in\n"
				   << listing(r);
	}
	std::set<std::string> allowed = want.consequences;
	for (const planted &p : want.mistakes)
		allowed.insert(p.property);
	for (const finding &f : r.findings) {
		EXPECT_TRUE(allowed.count(f.property)) << "unexpected finding on " << f.property << ": "
						       << f.message;
		EXPECT_TRUE(f.severity == finding_severity::error || f.severity == finding_severity::warning)
			<< finding_severity_name(f.severity);
		EXPECT_FALSE(f.message.empty()) << f.property;
		EXPECT_FALSE(f.fix.empty()) << f.property;
	}
	return r;
}

std::vector<std::string> fixture_files()
{
	std::vector<std::string> out;
	for (const auto &e : std::filesystem::directory_iterator(TOOL_FIXTURE_DIR))
		if (e.path().extension() == ".dts")
			out.push_back(e.path().filename().string());
	std::sort(out.begin(), out.end());
	return out;
}

class PlantedFixture : public testing::TestWithParam<std::string> {};

TEST_P(PlantedFixture, NamesEveryPlantedPropertyAndNothingElse)
{
	std::string path = fixture(GetParam());
	expect_findings(path, read_expectation(path));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PlantedFixture, testing::ValuesIn(fixture_files()),
			 [](const testing::TestParamInfo<std::string> &i) {
				 return i.param.substr(0, i.param.size() - 4);
			 });

// A live tree keeps no property order (the kernel lists a node's files in an
// order of its own, the tool reads them by name), so the report on the node in
// a running kernel must not depend on the order the source wrote them in: the
// .dts and its live tree give the same report, the input's name aside.
TEST_P(PlantedFixture, LiveTreeGivesTheSourcesReport)
{
	const std::string path = fixture(GetParam());
	program_result dtb = run_program({ "dtc", "-q", "-I", "dts", "-O", "dtb", "-o", "-", path }, "");
	ASSERT_EQ(dtb.status, 0) << dtb.err;
	const std::string live = scratch_dir() + "/live-" + GetParam();
	write_live_tree(std::vector<char>(dtb.out.begin(), dtb.out.end()), live);
	program_result from_source = run_tool({ "check", path });
	program_result from_live = run_tool({ "check", live });
	ASSERT_NE(from_source.status, 2) << from_source.err;
	EXPECT_EQ(from_live.status, from_source.status) << from_live.err;
	ASSERT_EQ(from_live.out.rfind(live + ": ", 0), 0u) << from_live.out;
	ASSERT_EQ(from_source.out.rfind(path + ": ", 0), 0u) << from_source.out;
	EXPECT_EQ(from_live.out.substr(live.size()), from_source.out.substr(path.size()));
}

TEST(Check, ExampleBoardHasNoFindings)
{
	dt_blob blob = dt_load(TOOL_EXAMPLE_DTS);
	check_report r = check_node(blob, dt_choose_node(blob, "").offset);
	EXPECT_TRUE(r.findings.empty()) << listing(r);
}

// One change to the clean base at a time. Where the wording or the order is
// what a row holds: message is searched for (as a regular expression) in the
// message of the finding of the first mistake, and in_order, when given, is
// every finding, property and kind, in the order check reports them.
// (The message or the fix: a suggestion is the fix's.)
struct change {
	const char *name;
	const char *body;
	std::vector<planted> mistakes;
	std::set<std::string> consequences;
	const char *message = nullptr;
	std::vector<planted> in_order = {};
};

const char *const later_sets[] = { "rx_fod_9v_5v_common",   "rx_fod_9v_5v_tq57n",
				   "rx_fod_9v_5v_rz19k",    "rx_fod_15v_9v_common",
				   "rx_fod_15v_9v_tq57n",   "rx_fod_20v_15v_common",
				   "rx_fod_20v_15v_ve741",  "rx_fod_20v_15v_tq57n" };

const change changes[] = {
	{ "u32_as_byte", "gpio_sleep_en = [5b];", { { "gpio_sleep_en", "length" } }, {} },
	{ "u32_two_cells", "tx_fod_pre_trig_cnt = <2 3>;", { { "tx_fod_pre_trig_cnt", "length" } }, {} },
	{ "bytes_as_cells", "rx_epp_cail_ploss = <1 2 3>;", { { "rx_epp_cail_ploss", "length" } }, {} },
	{ "ldo_long", "rx_ldo_cfg_sc = [21 22 23 24 25 26 27 28 29];", { { "rx_ldo_cfg_sc", "length" } }, {} },
	{ "first_set_short",
	  "rx_fod_5v_5v_common = [00];",
	  { { "rx_fod_5v_5v_common", "length" }, { "rx_fod_5v_5v_common", "chain" },
	    { "fod_para_group", "set_not_read" } },
	  { std::begin(later_sets), std::end(later_sets) } },
	{ "ldo_9v_missing",
	  "/delete-property/ rx_ldo_cfg_9v;",
	  { { "rx_ldo_cfg_9v", "chain" } },
	  { "rx_ldo_cfg_sc" } },
	{ "middle_set_missing",
	  "/delete-property/ rx_fod_20v_15v_common;",
	  { { "rx_fod_20v_15v_common", "chain" }, { "fod_para_group", "set_not_read" } },
	  { "rx_fod_20v_15v_ve741", "rx_fod_20v_15v_tq57n" } },
	// The variant set a group selects comes after its pair's common set, which
	// is missing: the chain on the common set, each set it cuts off, and the
	// group's selection of the missing set, nothing else, in that order.
	{ "variant_selected_common_missing",
	  "/delete-property/ rx_fod_9v_5v_common;",
	  { { "rx_fod_9v_5v_common", "chain" }, { "fod_para_group", "set_not_read" } },
	  { "rx_fod_9v_5v_tq57n", "rx_fod_9v_5v_rz19k", "rx_fod_15v_9v_common", "rx_fod_15v_9v_tq57n",
	    "rx_fod_20v_15v_common", "rx_fod_20v_15v_ve741", "rx_fod_20v_15v_tq57n" },
	  nullptr,
	  { { "rx_fod_9v_5v_common", "chain" }, { "rx_fod_9v_5v_tq57n", "not_read" },
	    { "rx_fod_9v_5v_rz19k", "not_read" }, { "rx_fod_15v_9v_common", "not_read" },
	    { "rx_fod_15v_9v_tq57n", "not_read" }, { "rx_fod_20v_15v_common", "not_read" },
	    { "rx_fod_20v_15v_ve741", "not_read" }, { "rx_fod_20v_15v_tq57n", "not_read" },
	    { "fod_para_group", "set_not_read" } } },
	{ "typo", "/delete-property/ irq_gpio_num; irq_gpio_numm = <54>;",
	  { { "irq_gpio_numm", "unknown_property" } }, {} },
	{ "prefix_names",
	  "fod_para_group = \"8866\", \"rx_fod_5v_5v\", \"rx_fod_9v_5v_common\", \"rx_fod_15v\", "
	  "\"rx_fod_20v_15v_common\";",
	  { { "fod_para_group", "set_name" } }, {} },
	// The set a prefix resolves to is not among the others it begins.
	{ "prefix_begins_others",
	  "fod_para_group = \"8866\", \"rx_fod_5v_5v_common\", \"rx_fod_9v_5v\", "
	  "\"rx_fod_15v_9v_common\", \"rx_fod_20v_15v_common\";",
	  { { "fod_para_group", "set_name" } }, {},
	  R"(resolves to set 1 \(rx_fod_9v_5v_common\); it also begins rx_fod_9v_5v_tq57n, rx_fod_9v_5v_rz19k$)" },
	// Twelve strings: groups 0 and 1 whole, group 2 begun; the version of
	// group 1 is refused, and groups 1 and 2 are lost with it.
	{ "refused_version_of_12_strings",
	  "fod_para_group = \"8866\", \"rx_fod_5v_5v_common\", \"rx_fod_9v_5v_common\", "
	  "\"rx_fod_15v_9v_common\", \"rx_fod_20v_15v_common\", \"8865\", \"rx_fod_5v_5v_common\", "
	  "\"rx_fod_9v_5v_common\", \"rx_fod_15v_9v_common\", \"rx_fod_20v_15v_common\", \"8867\", "
	  "\"rx_fod_5v_5v_common\";",
	  { { "fod_para_group", "tx_version" }, { "fod_para_group", "list_length" } }, {},
	  R"(of group 1 \(string 5\) is refused.*: groups 1 to 2 \(2 groups\) stay zero)" },
	{ "negative_version",
	  "fod_para_group = \"8866\", \"rx_fod_5v_5v_common\", \"rx_fod_9v_5v_common\", "
	  "\"rx_fod_15v_9v_common\", \"rx_fod_20v_15v_common\", \"-1\", \"rx_fod_5v_5v_common\", "
	  "\"rx_fod_9v_5v_common\", \"rx_fod_15v_9v_common\", \"rx_fod_20v_15v_common\";",
	  { { "fod_para_group", "tx_version" } }, {} },
	{ "version_with_blank",
	  "fod_para_group = \"8866 \", \"rx_fod_5v_5v_common\", \"rx_fod_9v_5v_common\", "
	  "\"rx_fod_15v_9v_common\", \"rx_fod_20v_15v_common\";",
	  { { "fod_para_group", "tx_version" } }, {} },
	{ "version_out_of_range",
	  "fod_para_group = \"80000000\", \"rx_fod_5v_5v_common\", \"rx_fod_9v_5v_common\", "
	  "\"rx_fod_15v_9v_common\", \"rx_fod_20v_15v_common\";",
	  { { "fod_para_group", "tx_version" } }, {} },
	{ "set_of_another_pair",
	  "fod_para_group = \"8866\", \"rx_fod_5v_5v_common\", \"rx_fod_20v_15v_common\", "
	  "\"rx_fod_15v_9v_common\", \"rx_fod_20v_15v_common\";",
	  { { "fod_para_group", "set_pair" } }, {} },
	{ "short_group",
	  "fod_para_group = \"8866\", \"rx_fod_5v_5v_common\", \"rx_fod_9v_5v_common\";",
	  { { "fod_para_group", "list_length" } }, {} },
	{ "time_incomplete_row", "rx_time_para = \"0\", \"1300\", \"1800\";",
	  { { "rx_time_para", "list_length" } }, {} },
	{ "temp_as_cells", "rx_temp_para = <0 400 1300 380>;", { { "rx_temp_para", "list_length" } }, {} },
	{ "mode_not_decimal", "rx_mode_cfg_para = \"5000\", \"0x1\";",
	  { { "rx_mode_cfg_para", "table_value" } }, {} },
	// Standard properties are left alone; a made-up name beside them, or one
	// just off a standard pattern, is still reported.
	{ "made_up_among_standard",
	  "vdd-supply = <&pmic_irq>; enable-gpios = <&pmic_irq 1 0>; pinctrl-1 = <&pmic_irq>; "
	  "qv7042,boost-level = <3>;",
	  { { "qv7042,boost-level", "unknown_property" } }, {} },
	// A name another binding defines is left alone even when the part after
	// its vendor prefix is near one of the module's (lpi_en, gpio_en); one
	// that is itself a near miss of the module's name is still named.
	{ "binding_names_beside_module_names",
	  "snps,lpi_en; enhance_ping_irq-gpios = <&pmic_irq 3 0>;",
	  { { "enhance_ping_irq-gpios", "unknown_property" } }, {},
	  "did you mean enhance_ping_irq_gpio_num\\?" },
	{ "near_standard_names",
	  "vdd-suply = <&pmic_irq>; pinctrl-sleep = <&pmic_irq>; example,nr-gpios = <4>;",
	  { { "vdd-suply", "unknown_property" }, { "pinctrl-sleep", "unknown_property" },
	    { "example,nr-gpios", "unknown_property" } }, {} },
	// Ways of writing a node that are meant and must give no finding.
	{ "property_left_out", "/delete-property/ gpio_en; /delete-property/ dummy_config;", {}, {} },
	{ "tables_left_out",
	  "/delete-property/ rx_temp_para; /delete-property/ rx_time_para; /delete-property/ "
	  "fod_para_group;",
	  {}, {} },
	{ "last_sets_left_out_unused",
	  "/delete-property/ rx_fod_20v_15v_tq57n; fod_para_group = \"0X8866\", "
	  "\"rx_fod_5v_5v_common\", \"rx_fod_9v_5v_common\", \"rx_fod_15v_9v_common\", "
	  "\"rx_fod_20v_15v_common\", \"+8867\", \"rx_fod_5v_5v_common\", \"rx_fod_9v_5v_tq57n\", "
	  "\"rx_fod_15v_9v_tq57n\", \"rx_fod_20v_15v_ve741\";",
	  {}, {} },
	{ "ldo_chain_ends_cleanly", "/delete-property/ rx_ldo_cfg_9v; /delete-property/ rx_ldo_cfg_sc;",
	  {}, {} },
};

void PrintTo(const change &c, std::ostream *os)
{
	*os << c.name;
}

class OneChange : public testing::TestWithParam<change> {};

TEST_P(OneChange, FindingsNameWhatChanged)
{
	const change &c = GetParam();
	check_report r = expect_findings(base_with(c.name, c.body), { c.mistakes, c.consequences });
	if (c.message) {
		auto f = std::find_if(r.findings.begin(), r.findings.end(), [&](const finding &x) {
			return x.property == c.mistakes[0].property &&
			       finding_kind_name(x.kind) == c.mistakes[0].kind;
		});
		ASSERT_NE(f, r.findings.end()) << listing(r);
		std::regex want(c.message);
		EXPECT_TRUE(std::regex_search(f->message, want) || std::regex_search(f->fix, want))
			<< c.message << " not in:\n" << listing(r);
	}
	if (!c.in_order.empty()) {
		std::vector<std::string> got, want;
		for (const finding &f : r.findings)
			got.push_back(f.property + ":" + finding_kind_name(f.kind));
		for (const planted &p : c.in_order)
			want.push_back(p.property + ":" + p.kind);
		EXPECT_EQ(got, want) << listing(r);
	}
}

INSTANTIATE_TEST_SUITE_P(Base, OneChange, testing::ValuesIn(changes),
			 [](const testing::TestParamInfo<change> &i) { return i.param.name; });

TEST(Check, MessagesSayWhatHappensAndWhatToWrite)
{
	dt_blob blob = dt_load(fixture("versions.dts"));
	check_report r = check_node(blob, dt_choose_node(blob, "").offset);
	ASSERT_EQ(r.findings.size(), 1u) << listing(r);
	const finding &f = r.findings[0];
	for (const char *want : { "\"8865\"", "group 1", "invalid tx version=34917", "2 groups" })
		EXPECT_NE(f.message.find(want), std::string::npos) << want << " not in: " << f.message;
	EXPECT_NE(f.fix.find("0x8865"), std::string::npos) << f.fix;

	blob = dt_load(fixture("set_names.dts"));
	r = check_node(blob, dt_choose_node(blob, "").offset);
	bool prefix = false, capitals = false;
	for (const finding &g : r.findings) {
		prefix |= g.message.find("\"rx_fod_9v_5v\"") != std::string::npos &&
			  g.message.find("set 1 (rx_fod_9v_5v_common)") != std::string::npos;
		capitals |= g.message.find("\"RX_FOD_20V_15V_COMMON\"") != std::string::npos &&
			    g.fix.find("\"rx_fod_20v_15v_common\"") != std::string::npos;
	}
	EXPECT_TRUE(prefix) << "the prefix finding names the set it resolves to:\n" << listing(r);
	EXPECT_TRUE(capitals) << "the unmatched name gets the nearest set:\n" << listing(r);
}

// A name is suggested up to a distance of a third of its length, at least 2;
// one edit more and the finding names nothing.
TEST(Check, TyposNameTheMeantProperty)
{
	struct {
		const char *written, *meant;
		bool suggested;
	} cases[] = { { "GPIO_EN", "gpio_en", true },
		      { "qv7042,irq_gpio_num", "irq_gpio_num", true },
		      { "gpio_en_vaild_val", "gpio_en_valid_val", true },
		      { "tx_fod_fop", "tx_fod_fop_th", true },
		      { "rx_fod_15v_9v_tq57", "rx_fod_15v_9v_tq57n", true },
		      { "i2c_xxg", "i2c_reg", true },          // 7 characters: bound 2, distance 2
		      { "i2c_xxx", "i2c_reg", false },         // distance 3
		      { "irq_typexxx", "irq_type", true },     // 11 characters: bound 3, distance 3
		      { "irq_typxxxx", "irq_type", false } };  // distance 4
	std::string body;
	for (const auto &c : cases)
		body += (c.suggested ? "/delete-property/ " + std::string(c.meant) + "; " : std::string()) +
			c.written + " = <1>;\n";
	dt_blob blob = dt_load(base_with("typos_meant", body));
	check_report r = check_node(blob, dt_choose_node(blob, "").offset);
	for (const auto &c : cases) {
		auto f = std::find_if(r.findings.begin(), r.findings.end(),
				      [&](const finding &x) { return x.property == c.written; });
		ASSERT_NE(f, r.findings.end()) << "no finding on " << c.written << " in\n" << listing(r);
		EXPECT_EQ(f->kind, finding_kind::unknown_property) << c.written;
		EXPECT_EQ(f->related, c.suggested ? std::vector<std::string>{ c.meant }
						  : std::vector<std::string>{})
			<< c.written;
		EXPECT_EQ(f->fix.find("did you mean") != std::string::npos, c.suggested)
			<< c.written << ": " << f->fix;
	}
}

// A list whose last string is a version the module accepts: the version is
// stored, the group has nothing else, and the only finding is the list's length.
TEST(Check, ListEndingInALoneAcceptedVersion)
{
	dt_blob blob = dt_load(base_with(
		"lone_version",
		"fod_para_group = \"8866\", \"rx_fod_5v_5v_common\", \"rx_fod_9v_5v_common\", "
		"\"rx_fod_15v_9v_common\", \"rx_fod_20v_15v_common\", \"8867\";"));
	check_report r = check_node(blob, dt_choose_node(blob, "").offset);
	ASSERT_EQ(r.findings.size(), 1u) << listing(r);
	EXPECT_EQ(r.findings[0].property, "fod_para_group");
	EXPECT_EQ(r.findings[0].kind, finding_kind::list_length) << listing(r);
	EXPECT_NE(r.findings[0].message.find("holds 6 strings"), std::string::npos) << listing(r);
	EXPECT_EQ(r.findings[0].fields, std::vector<std::string>{ "multi_tx_config[1]" }) << listing(r);
}

// The kinds are defined once, in check.h; docs/tool.md explains each of them,
// in that order, in the kind table of "The check findings".
TEST(Check, DocsExplainEveryKindInOrder)
{
	std::ifstream in(TOOL_DOCS);
	ASSERT_TRUE(in) << TOOL_DOCS;
	std::vector<std::string> documented;
	bool in_section = false, in_table = false;
	static const std::regex row(R"(^\| `([a-z_]+)` \|.*)");
	for (std::string line; std::getline(in, line);) {
		if (line.rfind("## ", 0) == 0)
			in_section = line == "## The check findings";
		if (!in_section)
			continue;
		if (line == "| kind | when |")
			in_table = true;
		else if (in_table && line.empty())
			break;
		std::smatch m;
		if (in_table && std::regex_match(line, m, row))
			documented.push_back(m[1]);
	}
	std::vector<std::string> kinds;
	for (unsigned k = 0; k < finding_kind_count; k++)
		kinds.push_back(finding_kind_name((finding_kind)k));
	EXPECT_EQ(documented, kinds);
}

TEST(Check, EditDistance)
{
	EXPECT_EQ(edit_distance("", ""), 0u);
	EXPECT_EQ(edit_distance("gpio_en", "gpio_en"), 0u);
	EXPECT_EQ(edit_distance("gpio_en_vaild_val", "gpio_en_valid_val"), 2u);
	EXPECT_EQ(edit_distance("tx_fod_fop", "tx_fod_fop_th"), 3u);
	EXPECT_EQ(edit_distance("abc", ""), 3u);
	// With a limit: exact up to it, limit + 1 beyond it.
	EXPECT_EQ(edit_distance("gpio_en_vaild_val", "gpio_en_valid_val", 2), 2u);
	EXPECT_EQ(edit_distance("gpio_en_vaild_val", "gpio_en_valid_val", 1), 2u);
	EXPECT_EQ(edit_distance("tx_fod_fop", "tx_fod_fop_th", 5), 3u);
	EXPECT_EQ(edit_distance("tx_fod_fop", "tx_fod_fop_th", 2), 3u);
	EXPECT_EQ(edit_distance("compatible", "irq_gpio_num", 3), 4u);
	EXPECT_EQ(edit_distance("abc", "", 0), 1u);
	EXPECT_EQ(edit_distance("", "", 0), 0u);
}

// The bag distance counts characters, not their order, and never exceeds the
// edit distance.
TEST(Check, BagDistanceBoundsTheEditDistance)
{
	struct {
		const char *a, *b;
		size_t bag;
	} cases[] = { { "", "", 0 },
		      { "abc", "", 3 },
		      { "", "abc", 3 },
		      { "abc", "cab", 0 },
		      { "aab", "abb", 1 },
		      { "gpio_en", "gpio-en", 1 },
		      { "gpio_en_vaild_val", "gpio_en_valid_val", 0 },
		      { "tx_fod_fop", "tx_fod_fop_th", 3 },
		      { "interrupts", "irq_type", 5 },
		      { "aaaa", "a", 3 } };
	for (const auto &c : cases) {
		EXPECT_EQ(bag_distance(c.a, c.b), c.bag) << c.a << " / " << c.b;
		EXPECT_LE(bag_distance(c.a, c.b), edit_distance(c.a, c.b)) << c.a << " / " << c.b;
	}
}
} // namespace
