// The standard property names check leaves alone: each exact name and each
// pattern of the table, and the names just beside them that stay findings.
#include "tools/standard_props.h"

#include <gtest/gtest.h>

namespace {
struct name_case {
	const char *name;
	bool standard;
};

const name_case name_cases[] = {
	{ "compatible", true },
	{ "reg", true },
	{ "status", true },
	{ "label", true },
	{ "phandle", true },
	{ "linux,phandle", true },
	{ "name", true },
	{ "interrupt-parent", true },
	{ "interrupts", true },
	{ "interrupts-extended", true },
	{ "interrupt-names", true },
	{ "wakeup-source", true },
	{ "pinctrl-0", true },
	{ "pinctrl-12", true },
	{ "pinctrl-names", true },
	{ "vdd-supply", true },
	{ "vdd-io-supply", true },
	{ "enable-gpios", true },
	{ "reset-gpio", true },
	{ "gpios", true },
	{ "clocks", true },
	{ "clock-names", true },
	{ "resets", true },
	{ "power-domains", true },
	{ "#address-cells", true },
	{ "#size-cells", true },
	{ "#thermal-sensor-cells", true },
	// Beside the patterns: not standard, so still reported.
	{ "pinctrl-", false },
	{ "pinctrl-default", false },
	{ "pinctrl-0a", false },
	{ "-supply", false },
	{ "vdd-suply", false },
	{ "vdd_supply", false },
	{ "-gpios", false },
	{ "example,nr-gpios", false },
	{ "example,nr-gpio", false },
	{ "gpio", false },
	{ "#-cells", false },
	{ "address-cells", false },
	{ "interruptsx", false },
	{ "interrupt", false },
	{ "Reg", false },
	{ "status ", false },
	{ "", false },
	// The module's own names are none of the core's.
	{ "gpio_en", false },
	{ "irq_gpio_num", false },
	{ "rx_fod_5v_5v_common", false },
};

void PrintTo(const name_case &c, std::ostream *os)
{
	*os << '"' << c.name << '"';
}

class StandardName : public testing::TestWithParam<name_case> {};

TEST_P(StandardName, IsKnownExactlyWhenTheCoreDefinesIt)
{
	EXPECT_EQ(is_standard_property(GetParam().name), GetParam().standard) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Table, StandardName, testing::ValuesIn(name_cases),
			 [](const testing::TestParamInfo<name_case> &i) {
				 std::string s = std::to_string(i.index) + "_";
				 for (const char *p = i.param.name; *p; p++)
					 s += isalnum((unsigned char)*p) ? *p : '_';
				 return s;
			 });
} // namespace
