// check on trees with planted mistakes: every planted property is named, with
// the kind of finding expected, and nothing else is reported. The fixtures
// list their mistakes in their opening comment ("planted: property:kind",
// "consequence: property" for what follows from them).
#include "tool_support.h"
#include "tools/check.h"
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

void expect_findings(const std::string &path, const expectation &want)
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

TEST(Check, ExampleBoardHasNoFindings)
{
	dt_blob blob = dt_load(TOOL_EXAMPLE_DTS);
	check_report r = check_node(blob, dt_choose_node(blob, "").offset);
	EXPECT_TRUE(r.findings.empty()) << listing(r);
}

// One change to the clean base at a time.
struct change {
	const char *name;
	const char *body;
	std::vector<planted> mistakes;
	std::set<std::string> consequences;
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
	{ "typo", "/delete-property/ irq_gpio_num; irq_gpio_numm = <54>;",
	  { { "irq_gpio_numm", "unknown_property" } }, {} },
	{ "prefix_names",
	  "fod_para_group = \"8866\", \"rx_fod_5v_5v\", \"rx_fod_9v_5v_common\", \"rx_fod_15v\", "
	  "\"rx_fod_20v_15v_common\";",
	  { { "fod_para_group", "set_name" } }, {} },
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
	expect_findings(base_with(c.name, c.body), { c.mistakes, c.consequences });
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
}
} // namespace
