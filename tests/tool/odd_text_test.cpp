// Property names and strings in a tree may hold any bytes, UTF-8 or not, while the
// tool's JSON must be UTF-8. A node with such bytes must still give its findings
// or its block as JSON that parses, with U+FFFD where a byte was not UTF-8.
#include "tool_run.h"

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

extern "C" {
#include <libfdt.h>
}

namespace {
const std::string replacement = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

// libfdt can write what dtc's syntax cannot: a property name that is not UTF-8.
std::string odd_tree()
{
	std::vector<char> buf(4096);
	void *fdt = buf.data();
	const char list[] = "8866\0rx_fod_\xff\0rx\0rx\0rx";
	const char cell[] = { 0, 0, 0, 1 };
	int rc = fdt_create(fdt, (int)buf.size());
	rc = rc ? rc : fdt_finish_reservemap(fdt);
	rc = rc ? rc : fdt_begin_node(fdt, "");
	rc = rc ? rc : fdt_begin_node(fdt, "wlc");
	rc = rc ? rc : fdt_property_string(fdt, "compatible", "qv7042,adsp");
	rc = rc ? rc : fdt_property(fdt, "fod_para_group", list, sizeof(list));
	rc = rc ? rc : fdt_property(fdt, "gpio_\x80n", cell, sizeof(cell));
	rc = rc ? rc : fdt_end_node(fdt);
	rc = rc ? rc : fdt_end_node(fdt);
	rc = rc ? rc : fdt_finish(fdt);
	return rc ? std::string() : std::string(buf.data(), fdt_totalsize(fdt));
}

struct json_case {
	const char *name;
	std::vector<std::string> args; // after the program name; the tree is odd.dtb
	int status;
	const char *odd_property; // a finding must name it, with U+FFFD, or null
};

void PrintTo(const json_case &c, std::ostream *os)
{
	*os << c.name;
}

const json_case json_cases[] = {
	{ "check", { "check", "odd.dtb", "--format", "json" }, 1, "gpio_\xEF\xBF\xBDn" },
	{ "parse", { "parse", "odd.dtb", "--format", "json", "--log-mask", "0" }, 0, nullptr },
};

class OddText : public ::testing::TestWithParam<json_case> {};

TEST_P(OddText, JsonOutputIsUtf8WithReplacements)
{
	const json_case &c = GetParam();
	std::string tree = odd_tree();
	ASSERT_FALSE(tree.empty()) << "libfdt could not build the tree";
	tool_result r = run_tool({ c.args, "", {}, { { "odd.dtb", tree } }, {}, {} });

	EXPECT_EQ(r.status, c.status) << "exit status; stderr:\n" << r.err;
	nlohmann::json j;
	ASSERT_NO_THROW(j = nlohmann::json::parse(r.out)) << "stdout is not JSON:\n" << r.out;
	if (!c.odd_property)
		return;
	bool named = false;
	for (const auto &f : j.value("findings", nlohmann::json::array()))
		named = named || f.value("property", "") == c.odd_property;
	EXPECT_TRUE(named) << "no finding names the property with U+FFFD; stdout:\n" << r.out;
	EXPECT_NE(r.out.find("rx_fod_" + replacement), std::string::npos)
		<< "the set name is not shown with U+FFFD; stdout:\n"
		<< r.out;
}

INSTANTIATE_TEST_SUITE_P(Commands, OddText, ::testing::ValuesIn(json_cases),
			 [](const ::testing::TestParamInfo<json_case> &i) { return i.param.name; });
} // namespace
