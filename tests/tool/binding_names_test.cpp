// The bindings' property names check leaves alone: names and patterns of the
// generated table, the names just beside them that stay findings, the table's
// patterns matched by std::regex as Python's re (dt-schema's engine) matches
// them, and the committed table against one generated afresh.
#include "tools/check/binding_names.h"
#include "tools/input/run_program.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace {
struct name_case {
	const char *name;
	bool defined;
};

const std::string huge_name = std::string(200000, 'a') + "-names";

const name_case name_cases[] = {
	// dt-schema's core schemas, and the two names the kernel adds.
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
	// What a charger node on a real board carries, from the kernel's bindings.
	{ "power-supplies", true },
	{ "monitored-battery", true },
	{ "nvmem-cells", true },
	{ "nvmem-cell-names", true },
	{ "memory-region", true },
	{ "interrupt-controller", true },
	{ "#interrupt-cells", true },
	{ "gpio-controller", true },
	{ "#gpio-cells", true },
	{ "firmware-name", true },
	{ "simple-audio-card,name", true },
	// Only a binding's pattern defines these.
	{ "vdd-l14-supply", true },
	{ "qcom,ipc-3", true },
	{ "ocv-capacity-table-0", true },
	{ "vbat-microvolt", true },
	{ "mode-bootloader", true },
	// dt-schema searches a pattern anywhere in a name, and ".*" may match
	// nothing: "pinctrl-[0-9]" is found in pinctrl-0a, ".*-supply$" in -supply.
	{ "pinctrl-0a", true },
	{ "-supply", true },
	{ "-gpios", true },
	{ "#-cells", true },
	{ "gpio", true },
	// Beside the names and patterns: defined by no binding, so still reported.
	{ "pinctrl-", false },
	{ "pinctrl-default", false },
	{ "pinctrl-sleep", false },
	{ "vdd-suply", false },
	{ "vdd_supply", false },
	{ "example,nr-gpios", false },
	{ "example,nr-gpio", false },
	{ "address-cells", false },
	{ "interruptsx", false },
	{ "interrupt", false },
	{ "qcom,ipc-5", false },
	{ "Reg", false },
	{ "status ", false },
	{ "", false },
	// Only a catch-all (dt-core's name syntax "^[a-zA-Z0-9][a-zA-Z0-9,+\-._]{0,63}$",
	// "^[^@]+$") accepts these: kept out, so they are not defined.
	{ "wlc_boost_level", false },
	{ "qv7042,boost-level", false },
	// dt-core's name syntax allows 64 characters at most, so a longer name
	// is no binding's even where a pattern would match it.
	// (A name of 200000 characters once took std::regex's recursion past the
	// stack's end.)
	{ "vdd-abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyza-supply", true },
	{ "vdd-abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzab-supply", false },
	{ huge_name.c_str(), false },
	// The module's own names are no binding's.
	{ "gpio_en", false },
	{ "irq_gpio_num", false },
	{ "rx_fod_5v_5v_common", false },
};

void PrintTo(const name_case &c, std::ostream *os)
{
	*os << '"' << std::string(c.name).substr(0, 80) << '"';
}

class BindingName : public testing::TestWithParam<name_case> {};

TEST_P(BindingName, IsDefinedExactlyWhenABindingDefinesIt)
{
	EXPECT_EQ(binding_defines(GetParam().name), GetParam().defined) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Table, BindingName, testing::ValuesIn(name_cases),
			 [](const testing::TestParamInfo<name_case> &i) {
				 std::string s = std::to_string(i.index) + "_";
				 for (const char *p = i.param.name; *p && s.size() < 80; p++)
					 s += isalnum((unsigned char)*p) ? *p : '_';
				 return s;
			 });

// The binary search needs the names sorted as strcmp orders them, each once.
TEST(BindingTable, NamesAreSortedAndUnique)
{
	ASSERT_GT(binding_name_count, 0u);
	for (size_t i = 1; i < binding_name_count; i++)
		EXPECT_LT(strcmp(binding_names[i - 1], binding_names[i]), 0)
			<< binding_names[i - 1] << " before " << binding_names[i];
}

std::string read_file(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream s;
	s << in.rdbuf();
	return s.str();
}

// Every pattern compiles in std::regex's ECMAScript grammar, and finds in the
// table's names exactly what Python's re finds, pattern by pattern; each name
// it is found in holds its literal, so the look-up may skip those without.
TEST(BindingTable, PatternsMatchAsPythonMatchesThem)
{
	program_result r = run_program({ "python3", TOOL_BINDING_NAMES_PY, "matches", TOOL_BINDING_TABLE }, "");
	ASSERT_EQ(r.status, 0) << r.err;
	std::set<std::pair<size_t, std::string>> python;
	std::istringstream lines(r.out);
	for (std::string line; std::getline(lines, line);) {
		size_t space = line.find(' ');
		ASSERT_NE(space, std::string::npos) << line;
		python.insert({ std::stoul(line.substr(0, space)), line.substr(space + 1) });
	}
	ASSERT_FALSE(python.empty());
	for (size_t i = 0; i < binding_pattern_count; i++) {
		const binding_pattern &p = binding_patterns[i];
		std::regex re;
		try {
			re.assign(p.regex, std::regex::ECMAScript);
		} catch (const std::regex_error &e) {
			ADD_FAILURE() << p.regex << ": " << e.what();
			continue;
		}
		for (size_t n = 0; n < binding_name_count; n++) {
			bool host = std::regex_search(binding_names[n], re);
			EXPECT_EQ(host, python.count({ i, binding_names[n] }) == 1)
				<< "pattern " << p.regex << " on " << binding_names[n];
			if (host) {
				EXPECT_NE(strstr(binding_names[n], p.literal), nullptr)
					<< p.regex << " is found in " << binding_names[n] << ", which lacks "
					<< p.literal;
			}
		}
	}
}

// The committed table is what the generator makes of the installed sources.
TEST(BindingTable, IsWhatTheGeneratorMakes)
{
	const char *tarball = "/usr/src/linux-source-6.1.tar.xz";
	struct stat st;
	if (stat(tarball, &st) != 0)
		GTEST_SKIP() << tarball << " is missing: install linux-source-6.1 to compare the table";
	program_result r = run_program({ "python3", TOOL_BINDING_NAMES_PY, "--tarball", tarball }, "");
	if (r.status != 0 && r.err.find("no dt-schema schemas directory") != std::string::npos)
		GTEST_SKIP() << "dt-schema is missing: " << r.err;
	ASSERT_EQ(r.status, 0) << r.err;
	std::string committed = read_file(TOOL_BINDING_TABLE);
	if (r.out == committed)
		return;
	std::istringstream a(committed), b(r.out);
	std::string la, lb;
	size_t line = 1;
	for (;; line++) {
		bool more_a = (bool)std::getline(a, la), more_b = (bool)std::getline(b, lb);
		if (!more_a)
			la = "(end of file)";
		if (!more_b)
			lb = "(end of output)";
		if (!more_a || !more_b || la != lb)
			break;
	}
	ADD_FAILURE() << TOOL_BINDING_TABLE << " differs from the generator's output from line " << line
		      << ":\n  committed: " << la << "\n  generated: " << lb
		      << "\nregenerate it with tools/check/binding_names.py -o tools/check/binding_names_table.cpp";
}
} // namespace
