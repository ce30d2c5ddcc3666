// Board files in the shape of the kernel's arm64 trees (fixtures/boards):
// every route to the chip's node gives the block and log of the plain .dtb
// of the applied tree, and the node the tool prints is that node; then the
// command-line cases of such boards, errors included.
#include "layout_table.h"
#include "live_tree_dir.h"
#include "tool_support.h"
#include "tools/block/block_fields.h"
#include "tools/block/decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>

extern "C" {
#include <libfdt.h>
}

namespace {
// An empty name gives the directory itself with its trailing slash; expand() and the
// standard-input route depend on that form.
std::string board(const std::string &name)
{
	return fixture("boards/" + name);
}

// Given as an include directory both to the reference build and to the tool, so the two resolve
// the boards' headers from the same place.
const std::string include_dir = fixture("boards/include");

// The length comes from the iterators, not from a terminator, so the zero bytes that fill a blob
// are kept.
std::string bytes_text(const std::vector<char> &b)
{
	return std::string(b.begin(), b.end());
}

// The kernel's own steps for a .dts with DTC_FLAGS += -@, run here apart
// from the tool: cpp with its flags, then dtc.
std::vector<char> kernel_dtb(const std::string &dts)
{
	// The part before the last slash: "x/boards/board_hdk.dts" gives "x/boards". Files included
	// from beside the source are looked up there.
	std::string dir = dts.substr(0, dts.rfind('/'));
	// -nostdinc keeps the host's headers out. -undef drops predefined macros such as linux, which
	// would otherwise rewrite a property name like linux,code. -x is needed because cpp does not
	// know the .dts suffix as a language.
	program_result pp = run_program({ "cpp", "-nostdinc", "-I", dir, "-I", include_dir, "-undef",
					  "-D__DTS__", "-x", "assembler-with-cpp", dts },
					"");
	// Thrown rather than asserted: gtest's ASSERT macros need a function returning void, and an
	// exception still fails the test that called this.
	if (pp.status != 0)
		throw std::runtime_error("cpp " + dts + ": " + pp.err);
	// The preprocessed text arrives on standard input. -@ makes dtc write the label symbols into
	// the blob; without them an overlay that targets a label such as &i2c3 could not be resolved
	// against it.
	program_result c = run_program({ "dtc", "-q", "-@", "-I", "dts", "-O", "dtb", "-o", "-", "-i", dir,
					 "-i", include_dir, "-" },
				       pp.out);
	if (c.status != 0)
		throw std::runtime_error("dtc " + dts + ": " + c.err);
	return std::vector<char>(c.out.begin(), c.out.end());
}

// One run of the parse command with its stderr split by origin, so that routes whose inputs have
// different names can be compared field by field.
struct parsed {
	int status = -1;
	std::string block;
	std::vector<std::string> log;      // the module's lines
	std::vector<std::string> warnings; // the tool's, without the input's name
	std::string err;
};

// Runs parse with the block in binary on stdout. The caller's arguments follow the fixed ones, and
// input becomes the tool's standard input.
parsed parse_run(const std::vector<std::string> &args, const std::string &input = "")
{
	std::vector<std::string> a = { "parse", "--format", "bin" };
	a.insert(a.end(), args.begin(), args.end());
	program_result r = run_tool(a, input);
	parsed p{ r.status, r.out, {}, {}, r.err };
	std::istringstream in(r.err);
	const std::string warning = "qv7042-dts: warning: ";
	for (std::string l; std::getline(in, l);) {
		// The search for the separator starts behind the prefix, so it finds the one that ends the
		// input's name: "qv7042-dts: warning: a.dts: status: of /soc" is kept as "status: of
		// /soc". An input name that itself held a colon and a space would be cut at the wrong
		// place.
		if (l.rfind(warning, 0) == 0)
			p.warnings.push_back(l.substr(l.find(": ", warning.size()) + 2));
		else
			p.log.push_back(l);
	}
	return p;
}

using properties = std::vector<std::pair<std::string, std::string>>;

// Reads the expected properties straight from the blob with libfdt, independently of the tool.
// They stay in the order in which the listing gives them, which the comparison with the node
// command relies on.
properties props_at(const std::vector<char> &dtb, const std::string &path)
{
	properties out;
	int node = fdt_path_offset(dtb.data(), path.c_str());
	// Each value is built with its explicit length, so strings keep their terminators and cells
	// their zero bytes. A property without a value becomes an empty string.
	for (const host_fdt_property &p : host_fdt_list_properties(dtb.data(), node))
		out.emplace_back(p.name, std::string(reinterpret_cast<const char *>(p.value), (size_t)p.len));
	return out;
}

// The lines of the node command read back: its path and its properties.
std::pair<std::string, properties> read_node_lines(const std::string &text)
{
	// The bracketed part is optional because a property without a value is printed as its name
	// alone. "\tlinux,code = [00 00 00 74];" gives the name linux,code and the four bytes 00 00 00
	// 74.
	static const std::regex line("\t([^ ;]+)(?: = \\[([0-9a-f]{2}(?: [0-9a-f]{2})*)\\])?;");
	std::istringstream in(text);
	std::string first;
	std::getline(in, first);
	properties props;
	for (std::string l; std::getline(in, l);) {
		std::smatch m;
		if (!std::regex_match(l, m, line)) {
			// A non-fatal failure, which a function with a return value may raise; the remaining
			// lines are still read, so one odd line does not hide the others.
			ADD_FAILURE() << "not a property line: \"" << l << "\"";
			continue;
		}
		std::string value;
		// When the optional group did not match, this text is empty, the loop below does not run
		// and the value stays empty, as props_at() reports such a property.
		std::istringstream hex(m[2].str());
		// Read into an unsigned int because extraction into a char would take one character
		// instead of a two-digit number.
		for (unsigned int b; hex >> std::hex >> b;)
			value.push_back((char)b);
		props.emplace_back(m[1].str(), value);
	}
	// Without the "// " prefix the returned text can equal no path, so the caller's comparison
	// fails and shows the line that was printed.
	return { first.rfind("// ", 0) == 0 ? first.substr(3) : "(no path line: " + first + ")", props };
}

// One row of the route test. The name becomes part of the gtest name and of a directory, so it
// must be unique in the table and hold only letters, digits and underscores.
struct board_case {
	const char *name;
	const char *board;
	std::vector<const char *> overlays; // sources; applied in order
	const char *node;                   // --node, or "" for the tool's choice
	const char *path;                   // the node that must be chosen
	const char *about;                  // property of the warning and check finding, or null
};

// gtest finds this by argument-dependent lookup and prints the row's name in failures instead of
// the bytes of the struct.
void PrintTo(const board_case &c, std::ostream *os)
{
	*os << c.name;
}

// Rows that differ only in the node argument fix the lookup rules. With ovl_alias_wlc.dts applied,
// "&wlc" means the label and reaches the charger, while the bare "wlc" is taken as the alias first
// and reaches the bus. Rows with "compatible" choose a node that is not the chip; rows with
// "status" choose one that is disabled or sits under a disabled bus.
const board_case board_cases[] = {
	{ "hdk", "board_hdk.dts", {}, "", "/soc@0/i2c@a90000/wireless-charger@3b", nullptr },
	{ "hdk_node_by_label", "board_hdk.dts", {}, "wlc", "/soc@0/i2c@a90000/wireless-charger@3b", nullptr },
	{ "hdk_node_by_alias_and_path", "board_hdk.dts", {}, "i2c12/wireless-charger@3b",
	  "/soc@0/i2c@a90000/wireless-charger@3b", nullptr },
	{ "hdk_alias_to_the_bus", "board_hdk.dts", {}, "i2c12", "/soc@0/i2c@a90000", "compatible" },
	{ "hdk_tuned_by_overlay", "board_hdk.dts", { "ovl_tune.dts" }, "",
	  "/soc@0/i2c@a90000/wireless-charger@3b", nullptr },
	{ "hdk_bus_disabled_by_overlay", "board_hdk.dts", { "ovl_disable_bus.dts" }, "",
	  "/soc@0/i2c@a90000/wireless-charger@3b", "status" },
	{ "laptop_defines_only_disabled_one_skipped", "board_laptop.dts", {}, "",
	  "/i2c@fe5f0000/wireless-charger@3b", nullptr },
	{ "laptop_disabled_one_named", "board_laptop.dts", {}, "&wlc_alt", "/i2c@fe5c0000/wireless-charger@61",
	  "status" },
	{ "evk_enabled_by_the_board", "board_evk.dts", {}, "", "/bus@30800000/i2c@30a30000/wireless-charger@3b",
	  nullptr },
	{ "evk_target_path_overlay", "board_evk.dts", { "ovl_target_path.dts" }, "",
	  "/bus@30800000/i2c@30a30000/wireless-charger@3b", nullptr },
	{ "charger_by_overlay", "board_no_charger.dts", { "ovl_add_charger.dts" }, "",
	  "/soc@0/i2c@a84000/wireless-charger@3b", nullptr },
	{ "charger_by_overlay_then_tuned", "board_no_charger.dts", { "ovl_add_charger.dts", "ovl_tune.dts" },
	  "wlc", "/soc@0/i2c@a84000/wireless-charger@3b", nullptr },
	{ "hdk_status_ok_is_enabled", "board_hdk.dts", { "ovl_status_ok.dts" }, "",
	  "/soc@0/i2c@a90000/wireless-charger@3b", nullptr },
	{ "hdk_compatible_in_capitals", "board_hdk.dts", { "ovl_compatible_caps.dts" }, "",
	  "/soc@0/i2c@a90000/wireless-charger@3b", nullptr },
	{ "hdk_label_before_an_alias_of_its_name", "board_hdk.dts", { "ovl_alias_wlc.dts" }, "&wlc",
	  "/soc@0/i2c@a90000/wireless-charger@3b", nullptr },
	{ "hdk_alias_of_the_labels_name", "board_hdk.dts", { "ovl_alias_wlc.dts" }, "wlc", "/soc@0/i2c@a90000",
	  "compatible" },
	{ "hdk_node_by_label_and_path", "board_hdk.dts", {}, "soc/i2c@a90000/wireless-charger@3b",
	  "/soc@0/i2c@a90000/wireless-charger@3b", nullptr },
	{ "hdk_overlay_needs_the_kernels_cpp_flags", "board_hdk.dts", { "ovl_cpp_flags.dts" }, "",
	  "/soc@0/i2c@a90000/wireless-charger@3b", nullptr },
};

class BoardRoutes : public testing::TestWithParam<board_case> {};

// The wanted block and log come from the tool's own reading of the merged blob, so the routes are
// held to one another. The chosen path and its properties are held to the table and to libfdt's
// reading of that blob.
TEST_P(BoardRoutes, SameBlockAndLogByEveryRoute)
{
	const board_case &c = GetParam();
	const std::string dir = scratch_dir() + "/" + c.name;
	// fdtoverlay and cp write into this directory and do not create it. A directory for each row
	// keeps the rows from overwriting one another's files.
	ASSERT_EQ(run_program({ "mkdir", "-p", dir }, "").status, 0);
	// Left empty when the row names no node, so that the tool has to choose one itself.
	std::vector<std::string> node_args;
	if (*c.node)
		node_args = { "--node", c.node };

	// The reference: the kernel's .dtb and .dtbo files, merged by fdtoverlay.
	std::vector<char> base = kernel_dtb(board(c.board));
	std::string base_dtb = write_scratch(std::string(c.name) + "/base.dtb", bytes_text(base));
	std::vector<std::string> merge = { "fdtoverlay", "-i", base_dtb, "-o", dir + "/merged.dtb" };
	std::vector<std::string> dtbo_args, source_args;
	// The three lists grow in the table's order, because a later overlay may change what an
	// earlier one added: ovl_tune.dts can only tune the charger once ovl_add_charger.dts has
	// brought it. Files are numbered by position, giving 0.dtbo and 1.dtbo for two overlays.
	for (size_t i = 0; i < c.overlays.size(); i++) {
		std::string dtbo = write_scratch(std::string(c.name) + "/" + std::to_string(i) + ".dtbo",
						 bytes_text(kernel_dtb(board(c.overlays[i]))));
		merge.push_back(dtbo);
		dtbo_args.insert(dtbo_args.end(), { "--overlay", dtbo });
		source_args.insert(source_args.end(), { "--overlay", board(c.overlays[i]) });
	}
	// With no overlay there is nothing to merge, so the base is copied; the steps below find
	// merged.dtb in either case.
	if (c.overlays.empty())
		merge = { "cp", base_dtb, dir + "/merged.dtb" };
	program_result m = run_program(merge, "");
	ASSERT_EQ(m.status, 0) << m.err;
	std::vector<char> merged = read_file(dir + "/merged.dtb");
	write_live_tree(merged, dir + "/live");

	// The first list is taken by value and extended, so every command line has the same shape:
	// input, then overlays, then the node choice.
	auto with = [&](std::vector<std::string> a, const std::vector<std::string> &more) {
		a.insert(a.end(), more.begin(), more.end());
		a.insert(a.end(), node_args.begin(), node_args.end());
		return a;
	};
	parsed want = parse_run(with({ dir + "/merged.dtb" }, {}));
	// These three checks stop the test if the reference itself is unusable. Without them, routes
	// that produced an equally empty block or log would compare equal and pass.
	ASSERT_EQ(want.status, 0) << want.err;
	ASSERT_EQ(want.block.size(), layout_block_size());
	ASSERT_FALSE(want.log.empty());

	std::string source = bytes_text(read_file(board(c.board)));
	// All five runs happen while the map is built, before any comparison. The live tree and the
	// blob on standard input are made from the merged tree and so take no overlay arguments. A
	// source on standard input has no directory of its own, so the boards' directory is added with
	// -I.
	const std::map<std::string, parsed> routes = {
		{ ".dts with -I before it", parse_run(with({ "-I", include_dir, board(c.board) }, source_args)) },
		{ ".dtb with .dtbo overlays", parse_run(with({ base_dtb }, dtbo_args)) },
		{ "live-tree directory", parse_run(with({ dir + "/live" }, {})) },
		{ ".dts on standard input", parse_run(with({ "-", "-I", board(""), "-I", include_dir }, source_args),
						      source) },
		{ ".dtb on standard input", parse_run(with({ "-" }, {}), bytes_text(merged)) },
	};
	for (const auto &[route, got] : routes) {
		// Puts the route's name into every failure reported in this pass of the loop.
		SCOPED_TRACE(route);
		ASSERT_EQ(got.status, 0) << got.err;
		// Compared inside EXPECT_TRUE so that a failure prints a short text and not two binary
		// blocks.
		EXPECT_TRUE(got.block == want.block) << "the block differs";
		EXPECT_EQ(got.log, want.log);
		EXPECT_EQ(got.warnings, want.warnings);
	}

	if (c.about) {
		// The count is asserted first because the next line reads the first element.
		ASSERT_EQ(want.warnings.size(), 1u) << want.err;
		EXPECT_EQ(want.warnings[0].rfind(std::string(c.about) + ": ", 0), 0u) << want.warnings[0];
	} else {
		EXPECT_EQ(want.warnings, std::vector<std::string>{});
	}

	// The node command prints the chosen node's properties exactly.
	program_result n = run_tool(with({ "node", "-I", include_dir, board(c.board) }, source_args));
	ASSERT_EQ(n.status, 0) << n.err;
	auto [path, props] = read_node_lines(n.out);
	EXPECT_EQ(path, c.path);
	EXPECT_EQ(props, props_at(merged, c.path));

	// So does it for the node's own live-tree directory, which reads as that
	// node under a root, without the kernel's "name" files and in name order
	// (a live tree keeps no order).
	std::string own = std::string(c.path).substr(std::string(c.path).rfind('/'));
	program_result l = run_tool({ "node", dir + "/live" + c.path, "--node", own });
	ASSERT_EQ(l.status, 0) << l.err;
	properties sorted = props_at(merged, c.path);
	// Only the expected list is sorted, by name. The tool's output is compared as printed, so its
	// order is tested as well.
	std::sort(sorted.begin(), sorted.end());
	// The path line is left out of the comparison, since this input holds the node directly under
	// the root.
	EXPECT_EQ(read_node_lines(l.out).second, sorted);

	// check: clean on a correct node, a finding on a disabled or foreign one.
	program_result k = run_tool(with({ "check", "-I", include_dir, board(c.board), "--format", "json" },
					 source_args));
	// Text that is not JSON makes parse() throw, which fails the test. The document is printed
	// with exit status 0 and with 1 alike, so it can be read before the status is checked.
	ordered_json j = ordered_json::parse(k.out);
	EXPECT_EQ(j.at("node"), c.path);
	if (!c.about) {
		EXPECT_EQ(k.status, 0) << k.out;
		EXPECT_TRUE(j.at("findings").empty()) << k.out;
	} else {
		EXPECT_EQ(k.status, 1) << k.out;
		ASSERT_FALSE(j.at("findings").empty());
		// Only the first finding is fixed: the one about the node itself must lead, and others may
		// follow it.
		EXPECT_EQ(j.at("findings")[0].at("kind"), "node");
		EXPECT_EQ(j.at("findings")[0].at("property"), c.about);
	}
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardRoutes, testing::ValuesIn(board_cases),
			 [](const testing::TestParamInfo<board_case> &i) { return i.param.name; });

// A file made in the run's directory before the run, named by the arguments
// with a relative path.
struct made_file {
	// The content is a function, called when the row runs. Building the table therefore starts no
	// program, and only the row that needs dtc's output calls dtc.
	const char *name;
	std::string (*bytes)();
};

// Arguments: "$B/" stands for fixtures/boards/, "INC" for its include directory,
// "OUT" for a scratch file.
struct command_case {
	// One command line and what it must give. The name follows the same rules as in board_case.
	const char *name;
	std::vector<std::string> args;
	// In this table 0 is success, 1 means that check has findings or diff found differences, and 2
	// is an error.
	int status;
	std::vector<std::string> stderr_has; // in this order
	// Has no default, so each row must say whether anything may appear on stdout. The rows with
	// status 2 all expect it empty: an error leaves no partial output there.
	bool stdout_empty;
	std::vector<std::string> stdout_has = {}; // in this order
	std::vector<made_file> files = {};
	std::string (*input)() = nullptr;     // standard input, or none
	const char *stdout_to = nullptr;      // a file the run's stdout is opened on instead
};

// A chip node with no include, for the cases that make their own files.
std::string chip_source(const std::string &gpio_en)
{
	// The argument is pasted between the angle brackets as text, so it can be a number or a macro
	// name that cpp still has to replace. The text ends in a newline, which the padded row needs.
	return "/dts-v1/;\n/ {\n\twlc@3b {\n\t\tcompatible = \"qv7042,adsp\";\n\t\tgpio_en = <" + gpio_en +
	       ">;\n\t};\n};\n";
}

// Gives the block of base.dts with one field overwritten, for values a test wants in a block
// without writing a tree for them. A leaf name that matches nothing leaves the block as it was.
std::string base_block_with(const std::string &leaf, uint32_t value)
{
	std::vector<unsigned char> b = block_of(fixture("base.dts"));
	for (const block_leaf &l : block_leaves())
		if (l.path == leaf)
			for (unsigned i = 0; i < 4; i++)
				b[l.offset + i] = (unsigned char)(value >> (8 * i));
	return std::string(b.begin(), b.end());
}

void PrintTo(const command_case &c, std::ostream *os)
{
	*os << c.name;
}

// Placeholders are replaced when the row runs, in the arguments and in the expected texts alike. A
// plain file name such as base.dts is one of the row's own made files.
const command_case command_cases[] = {
	{ "include_before_input_with_json", { "check", "-I", "INC", "$B/board_hdk.dts", "--format", "json" }, 0, {},
	  false },
	{ "include_flags_one_directory_each",
	  { "parse", "-I", "$B/include/dt-bindings", "$B/board_evk.dts", "-I", "INC", "--log-mask", "0", "-o",
	    "OUT" },
	  0, {}, true },
	{ "missing_header_two_includes_deep",
	  { "parse", "-I", "INC", "$B/board_missing_header.dts" },
	  2,
	  { "qv7042-dts: error: $B/board_missing_header.dts: cpp failed:\nIn file included from "
	    "$B/board_missing_header.dts:4:\n",
	    "needs-missing-header.dtsi:2:10: fatal error: dt-bindings/clock/not-written.h: No such file or "
	    "directory",
	    "\nhint: dt-bindings/clock/not-written.h is in none of the include directories: add -I DIR" },
	  true },
	{ "header_without_include_directory",
	  { "parse", "$B/board_hdk.dts" },
	  2,
	  { "fatal error: dt-bindings/gpio/gpio.h: No such file or directory", "\nhint: " },
	  true },
	{ "syntax_error_named_in_its_dtsi",
	  { "check", "-I", "INC", "$B/board_syntax_error.dts" },
	  2,
	  { "$B/board_syntax_error.dts: dtc failed:\nError: $B/include/syntax-error.dtsi:6." },
	  true },
	{ "wrong_path_lists_the_nearest",
	  { "parse", "-I", "INC", "$B/board_hdk.dts", "--node", "/soc@0/i2c@a90000/wireless-charger@3c" },
	  2,
	  { "node /soc@0/i2c@a90000/wireless-charger@3c: no such node; nearest: "
	    "/soc@0/i2c@a90000/wireless-charger@3b, " },
	  true },
	{ "unknown_label_lists_the_nearest",
	  { "node", "-I", "INC", "$B/board_hdk.dts", "--node", "wlcc" },
	  2,
	  { "node wlcc: no such alias or label; nearest: wlc" },
	  true },
	{ "compatible_typo_named", { "parse", "$B/board_compatible_typo.dts" }, 2,
	  { "no node with compatible \"qv7042,adsp\"; likely a typo: /i2c@1000/wireless-charger@3b has "
	    "\"qv7042,adps\"" },
	  true },
	{ "two_enabled_chips_refused",
	  { "parse", "$B/board_laptop.dts", "--overlay", "$B/ovl_enable_alt.dts" },
	  2,
	  { "2 nodes with compatible \"qv7042,adsp\": /i2c@fe5c0000/wireless-charger@61, "
	    "/i2c@fe5f0000/wireless-charger@3b (choose one with --node PATH)" },
	  true },
	{ "overlay_alone_that_only_tunes", { "parse", "$B/ovl_tune.dts" }, 2,
	  { "$B/ovl_tune.dts: an overlay with no node with compatible \"qv7042,adsp\": give the base tree as "
	    "INPUT and this file with --overlay" },
	  true },
	{ "overlay_alone_with_the_chip",
	  { "parse", "-I", "INC", "$B/ovl_add_charger.dts", "--log-mask", "0" },
	  0,
	  { "qv7042-dts: warning: $B/ovl_add_charger.dts: overlay: the input is an overlay: ",
	    "for target <&i2c3>" },
	  false },
	{ "overlay_that_is_not_one",
	  { "parse", "-I", "INC", "$B/board_hdk.dts", "--overlay", "$B/board_evk.dts" },
	  2,
	  { "qv7042-dts: error: $B/board_evk.dts: not an overlay" },
	  true },
	{ "overlay_label_not_in_the_base",
	  { "parse", "$B/board_laptop.dts", "-I", "INC", "--overlay", "$B/ovl_add_charger.dts" },
	  2,
	  { "$B/ovl_add_charger.dts: cannot be applied to $B/board_laptop.dts: FDT_ERR_NOTFOUND (target <&i2c3> "
	    "of /fragment@0 is not in the base)\n" },
	  true },
	// The warning after an overlay names the input, and the bus that is off.
	{ "disabled_bus_named_after_an_overlay",
	  { "parse", "-I", "INC", "$B/board_hdk.dts", "--overlay", "$B/ovl_disable_bus.dts", "--log-mask", "0" },
	  0,
	  { "qv7042-dts: warning: $B/board_hdk.dts: status: of /soc@0/i2c@a90000 is \"disabled\": the kernel "
	    "does not probe the nodes under it, so the module never builds this block (status = \"okay\"; in "
	    "/soc@0/i2c@a90000)\n" },
	  false },
	{ "disabled_node_warning_in_one_pair_of_brackets",
	  { "node", "$B/board_laptop.dts", "--node", "&wlc_alt" },
	  0,
	  { "qv7042-dts: warning: $B/board_laptop.dts: status: is \"disabled\": the kernel does not probe a node "
	    "that is not \"okay\", so the module never builds this block (status = \"okay\"; or leave status "
	    "out)\n" },
	  false },
	{ "label_and_child_path_of_a_missing_child",
	  { "node", "-I", "INC", "$B/board_hdk.dts", "--node", "soc/i2c@a90000/wireless-charger@3c" },
	  2,
	  { "node soc/i2c@a90000/wireless-charger@3c: soc has no node i2c@a90000/wireless-charger@3c" },
	  true },
	// Without cpp's -undef, "linux" is a macro and the property is "1,code".
	{ "cpp_defines_no_system_macros",
	  { "node", "-I", "INC", "$B/board_hdk.dts", "--overlay", "$B/ovl_cpp_flags.dts", "--node",
	    "/keys/key-power" },
	  0,
	  { "warning: $B/board_hdk.dts: compatible: is missing" },
	  false,
	  { "// /keys/key-power\n", "\tlinux,code = [00 00 00 74];\n" } },
	// The base has no charger; only the overlaid side has one, so all of its
	// fields are new.
	{ "diff_of_an_overlay_that_adds_the_chip",
	  { "diff", "-I", "INC", "$B/board_no_charger.dts", "$B/board_no_charger.dts", "--overlay-b",
	    "$B/ovl_add_charger.dts" },
	  1,
	  { "qv7042-dts: warning: $B/board_no_charger.dts (A): no node with compatible \"qv7042,adsp\"" },
	  false,
	  { "--- $B/board_no_charger.dts\n+++ $B/board_no_charger.dts\n     0  rx_ldo_cfg_5v\n        - (no node)\n"
	    "        + 01 02 03 04 05 06 07 08\n",
	    "   100  gpio_en\n        - (no node)\n" } },
	{ "diff_json_of_an_overlay_that_adds_the_chip",
	  { "diff", "-I", "INC", "$B/board_no_charger.dts", "$B/board_no_charger.dts", "--overlay-b",
	    "$B/ovl_add_charger.dts", "--format", "json" },
	  1,
	  { "(A): no node with compatible" },
	  false,
	  { "\"field\": \"rx_ldo_cfg_5v\",\n      \"offset\": 0,\n      \"size\": 8,\n      \"a\": null,\n"
	    "      \"b\": \"01 02 03 04 05 06 07 08\"" } },
	{ "diff_with_the_node_only_in_a",
	  { "diff", "-I", "INC", "$B/board_hdk.dts", "$B/board_no_charger.dts" },
	  1,
	  { "qv7042-dts: warning: $B/board_no_charger.dts (B): no node with compatible \"qv7042,adsp\"" },
	  false,
	  { "   100  gpio_en\n        - 259\n        + (no node)\n" } },
	{ "diff_both_sides_overlaid",
	  { "diff", "-I", "INC", "$B/board_hdk.dts", "$B/board_hdk.dts", "--overlay-b", "$B/ovl_tune.dts" },
	  1,
	  {},
	  false },
	// After "--" a name that starts with "-" is a file, for cpp too.
	{ "input_named_like_an_option",
	  { "parse", "--log-mask", "0", "--", "-board.dts" },
	  0,
	  {},
	  false,
	  { "0000: " },
	  { { "-board.dts", [] { return "#define GPIO_EN 258\n" + chip_source("GPIO_EN"); } } } },
	// Version 16 is the oldest layout libfdt reads.
	{ "blob_of_dtc_version_16",
	  { "parse", "v16.dtb", "--log-mask", "0" },
	  0,
	  {},
	  false,
	  { "0000: " },
	  { { "v16.dtb",
	      [] {
		      // dtc reads the source from standard input. No cpp step is needed because this
		      // source has no include and no macro.
		      return run_program({ "dtc", "-q", "-V", "16", "-I", "dts", "-O", "dtb", "-o", "-", "-" },
					 chip_source("258"))
			      .out;
	      } } } },
	{ "diff_of_standard_input_and_a_file",
	  { "diff", "-", "base.dts" },
	  1,
	  {},
	  false,
	  { "--- -\n+++ base.dts\n", "   100  gpio_en\n        - 259\n        + 258\n" },
	  { { "base.dts", [] { return chip_source("258"); } } },
	  [] { return chip_source("259"); } },
	// A .dts of exactly a block's size is still a tree.
	{ "dts_of_exactly_a_block_s_size",
	  { "diff", "padded.dts", "plain.dts" },
	  0,
	  {},
	  true,
	  {},
	  { { "padded.dts",
	      [] {
		      // The source ends in a newline, so the comment opened here has a line to itself and
		      // the padding after it does not change the tree.
		      std::string s = chip_source("258") + "// ";
		      // One byte is kept back for the newline. Were the block 1000 bytes and s 90, this
		      // would add 909 dots: 90 + 909 + 1 = 1000. The source must be shorter than the
		      // block, or the unsigned subtraction would wrap.
		      return s + std::string(layout_block_size() - 1 - s.size(), '.') + "\n";
	      } },
	    { "plain.dts", [] { return chip_source("258"); } } } },
	{ "check_json_message_begins_with_the_property",
	  { "check", "$B/../typos.dts", "--format", "json" },
	  1,
	  {},
	  false,
	  { "\"property\": \"gpio_en_vaild_val\"", "\"message\": \"gpio_en_vaild_val " } },
	{ "decode_json_of_an_index_with_no_set",
	  { "decode", "block.bin", "--format", "json" },
	  0,
	  {},
	  false,
	  { "\"multi_tx_config\"", "\"index\": 99,\n", "\"set\": null\n" },
	  { { "block.bin", [] { return base_block_with("multi_tx_config[0].rx_fod[0]", 99); } } } },
	{ "parse_onto_a_full_device",
	  { "parse", "$B/../base.dts", "--log-mask", "0" },
	  2,
	  { "qv7042-dts: error: stdout: write failed\n" },
	  true,
	  {},
	  {},
	  nullptr,
	  "/dev/full" },
};

// Turns the table's placeholders into real paths. It is applied to expected messages too, since
// the tool repeats the paths it was given.
std::string expand(const std::string &s)
{
	std::string out = s;
	// Replaces every occurrence, as one expected text may name several files. The search restarts
	// at the front each time, so it ends only because the inserted path does not contain the
	// placeholder itself.
	for (size_t at; (at = out.find("$B/")) != std::string::npos;)
		out.replace(at, 3, board(""));
	// These two count only as a whole argument; the same letters inside a longer text are left
	// alone.
	return out == "INC" ? include_dir : out == "OUT" ? scratch_dir() + "/command_out.bin" : out;
}

class BoardCommands : public testing::TestWithParam<command_case> {};

// Runs one row and checks its exit status, whether stdout is empty, and the expected pieces of
// both streams in their order.
TEST_P(BoardCommands, StatusAndMessages)
{
	const command_case &c = GetParam();
	std::vector<std::string> args;
	for (const std::string &a : c.args)
		args.push_back(expand(a));
	// The row's standard input is produced here, empty when it has none; the made files are added
	// by the loop below.
	tool_call call{ args, c.input ? c.input() : "", {}, {}, {}, {} };
	for (const made_file &f : c.files)
		call.files[f.name] = f.bytes();
	program_result r;
	if (c.stdout_to) {
		// The shell opens the redirection and then replaces itself with the tool, so the status
		// seen is the tool's. The binary arrives as $0 and the arguments as "$@", which keeps them
		// whole without further quoting. The row's made files are not passed on this path, so such
		// a row must name files that exist already.
		std::vector<std::string> sh = { "sh", "-c", "exec \"$0\" \"$@\" >" + std::string(c.stdout_to),
						TOOL_BINARY };
		sh.insert(sh.end(), args.begin(), args.end());
		r = run_program(sh, call.input);
	} else {
		r = run_tool(call);
	}
	EXPECT_EQ(r.status, c.status) << r.err;
	EXPECT_EQ(r.out.empty(), c.stdout_empty) << r.out;
	// Position from which the next piece is searched; it moves forward to enforce the order.
	size_t at = 0;
	for (const std::string &part : c.stderr_has) {
		size_t found = r.err.find(expand(part), at);
		EXPECT_NE(found, std::string::npos) << "\"" << expand(part) << "\" not in (after " << at
						    << "):\n" << r.err;
		// A match at 40 lets the next search start at 41, so a piece may overlap the one before it
		// but not begin at or ahead of the same place. After a miss the position stays, and the
		// later pieces are still looked for.
		at = found == std::string::npos ? at : found + 1;
	}
	// Stdout is a separate text, so its search starts again from the front.
	at = 0;
	for (const std::string &part : c.stdout_has) {
		size_t found = r.out.find(expand(part), at);
		EXPECT_NE(found, std::string::npos) << "\"" << expand(part) << "\" not on stdout (after " << at
						    << "):\n" << r.out;
		at = found == std::string::npos ? at : found + 1;
	}
	// A row that succeeds and expects nothing on stderr must be free of the tool's own messages.
	// The module's log lines lack this prefix and are allowed.
	if (c.status != 2 && c.stderr_has.empty()) {
		EXPECT_EQ(r.err.find("qv7042-dts:"), std::string::npos) << r.err;
	}
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardCommands, testing::ValuesIn(command_cases),
			 [](const testing::TestParamInfo<command_case> &i) { return i.param.name; });
} // namespace
