// qv7042-dts: builds, on the host, the block the kernel module would hand to
// the ADSP for a device tree, and shows it, checks the node, decodes a block
// captured from a device, compares two blocks and prints the node it reads.
#include "tools/block/block_output.h"
#include "tools/check/check.h"
#include "tools/node/chip_node.h"
#include "tools/node/entry_choice.h"
#include "tools/node/entry_list.h"
#include "tools/block/decode.h"
#include "tools/block/diff.h"
#include "tools/input/dt_input.h"
#include "tools/node/node_text.h"
#include "tools/block/output_target.h"
#include "tools/report/report_page.h"
#include "parse_run.h"
#include "shown_text.h"
#include "tool_error.h"

#include "../qv7042_adsp/qv7042_adsp.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <sstream>

namespace {
struct options {
	std::string input, input_b;
	tree_options tree; // --node, -I, --entry, --overlay, --overlay-entry
	// diff's sides (--entry-a, --overlay-a and the like); report's B
	tree_options side_a, side_b;
	// The entries of the overlay given last, for the --overlay-entry that follows it.
	std::vector<std::string> *last_overlay_entries = nullptr;
	bool entries = false; // node --entries
	std::string output;
	unsigned int log_mask = 7;
	std::string format;
};

// Output goes to a string first, so a failure leaves no partial output. Text
// meant for a terminal shows no byte of the input that could drive one; JSON
// escapes its own, and raw bytes are the block.
void emit(const std::string &text, bool terminal_text = true)
{
	std::cout << (terminal_text ? shown_lines(text) : text);
	std::cout.flush();
	if (!std::cout)
		throw tool_error("stdout", "write failed");
}

std::string json_text(const ordered_json &j)
{
	// Strings from the node may hold any bytes; JSON must be UTF-8, so a byte
	// that is not becomes U+FFFD rather than an exception.
	return j.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

int run_parse(const options &o)
{
	if (o.format == "json" && !o.output.empty())
		throw tool_error("command line", "-o writes the raw block; it takes no --format json");
	// A path that cannot be written is reported before the parse runs and
	// logs; nothing is created there until the block is ready.
	if (!o.output.empty())
		check_output(o.output);
	chip_node c = open_chip_node(o.input, o.tree);
	write_node_warnings(std::cerr, c.blob.path, c.notes);
	parse_result r = parse_node(c.blob, c.offset, o.log_mask);

	for (const std::string &line : r.log)
		std::cerr << shown(line) << '\n';
	if (r.rc != 0)
		throw parse_failure(o.input, r.rc);
	if (o.format == "bin" || !o.output.empty()) {
		if (!o.output.empty()) {
			write_output(o.output, r.block);
			return 0;
		}
		emit(std::string(r.block.begin(), r.block.end()), false);
		return 0;
	}
	std::ostringstream out;
	if (o.format == "json")
		out << json_text(decode_json(r.block));
	else
		write_hex_dump(out, r.block);
	emit(out.str(), o.format != "json");
	return 0;
}

int run_decode(const options &o)
{
	std::vector<unsigned char> block = load_block_file(o.input);
	std::ostringstream out;
	if (o.format == "json")
		out << json_text(decode_json(block));
	else
		write_decode_text(out, block);
	emit(out.str(), o.format != "json");
	return 0;
}

int run_check(const options &o)
{
	chip_node c = open_chip_node(o.input, o.tree);
	check_report r = check_node(c.blob, c.offset, c.notes);
	write_node_warnings(std::cerr, c.blob.path, r.warnings);
	std::ostringstream out;
	if (o.format == "json")
		out << json_text(check_json(r));
	else
		write_check_text(out, r);
	emit(out.str(), o.format != "json");
	return r.findings.empty() ? 0 : 1;
}

// A side of diff or report: its own entry and overlays, the common --node and -I.
tree_options side(const options &o, tree_options s, const char *name)
{
	s.node = o.tree.node;
	s.include_dirs = o.tree.include_dirs;
	s.side = name;
	s.entry_option = std::string("--entry-") + (name == std::string("A") ? "a" : "b");
	return s;
}

int run_diff(const options &o)
{
	if (o.input == "-" && o.input_b == "-")
		throw tool_error("command line", "A and B cannot both be standard input");
	std::string a_absent, b_absent;
	std::vector<unsigned char> a = load_block_or_tree(o.input, side(o, o.side_a, "A"), a_absent);
	std::vector<unsigned char> b = load_block_or_tree(o.input_b, side(o, o.side_b, "B"), b_absent);
	// One side without the node is what an overlay that adds the chip gives
	// (diff base.dtb base.dtb --overlay-b charger.dtbo): the other side's
	// fields are all shown. With neither, there is nothing to compare.
	const std::string &a_name = o.input == "-" ? stdin_name : o.input;
	const std::string &b_name = o.input_b == "-" ? stdin_name : o.input_b;
	if (a.empty() && b.empty())
		throw tool_error(a_name + " (A)", a_absent + "; B has no such node either");
	if (a.empty() || b.empty())
		std::cerr << "qv7042-dts: warning: " << shown(a.empty() ? a_name + " (A)" : b_name + " (B)")
			  << ": " << shown(a.empty() ? a_absent : b_absent) << ": the module builds no block for it, "
			  << "so every field of " << (a.empty() ? "B" : "A") << " is shown against \"(no node)\"\n";
	std::vector<const block_leaf *> d = diff_blocks(a, b);
	std::ostringstream out;
	if (o.format == "json") {
		ordered_json j;
		j["a"] = o.input;
		j["b"] = o.input_b;
		j["differences"] = diff_json(d, a, b);
		out << json_text(j);
	} else if (!d.empty()) {
		out << "--- " << shown(o.input) << "\n+++ " << shown(o.input_b) << '\n';
		write_diff_text(out, d, a, b);
	}
	emit(out.str(), o.format != "json");
	return d.empty() ? 0 : 1;
}

int run_report(const options &o)
{
	if (o.input == "-" && o.input_b == "-")
		throw tool_error("command line", "INPUT and --against cannot both be standard input");
	if (!o.side_b.overlays.empty() && o.input_b.empty())
		throw tool_error("command line", "--overlay-b: applies to the tree of --against, which is not given");
	// A path that cannot be written is reported before any input is read.
	if (!o.output.empty())
		check_output(o.output);
	// With two inputs the node's errors name the side, as diff's do.
	bool two = !o.input_b.empty();
	tree_options ta = o.tree;
	ta.side = two ? "A" : "";
	report_side a = load_report_side(o.input, ta);
	report_view v{ { &a } };
	report_side b;
	if (two) {
		b = load_report_side(o.input_b, side(o, o.side_b, "B"), "--overlay-b", "--entry-b");
		v.sides.push_back(&b);
	}
	std::string page = report_page(v, QV7042_DTS_VERSION);
	if (!o.output.empty())
		write_output(o.output, std::vector<unsigned char>(page.begin(), page.end()));
	else
		emit(page, false); // every string in it is escaped already, \xNN included
	return 0;
}

int run_node(const options &o)
{
	if (o.entries) {
		// The entries are listed as INPUT holds them: an option that would
		// choose or change a tree changes nothing, so it is not taken silently.
		const char *unused = !o.tree.node.empty()      ? "--node"
				     : o.tree.entry >= 0         ? "--entry"
				     : !o.tree.overlays.empty() ? "--overlay"
								 : nullptr;
		if (unused)
			throw tool_error("command line", std::string(unused) +
								 " does not go with --entries (the entries are listed as "
								 "INPUT holds them)");
		dt_source s = dt_open_source(o.input, o.tree.include_dirs);
		emit(o.format == "json" ? json_text(entry_list_json(s)) : entry_list_text(s), o.format != "json");
		return 0;
	}
	if (!o.format.empty())
		throw tool_error("command line", "--format goes with --entries (the node is printed as text)");
	chip_node c = open_chip_node(o.input, o.tree);
	write_node_warnings(std::cerr, c.blob.path, c.notes);
	emit(node_property_lines(c.blob, c.offset));
	return 0;
}

// A mask is what the option's type reads (decimal, or 0x hex) within 32 bits;
// anything else is named with what a mask is. The description is the one a
// range check would show, so --help reads as for any number.
CLI::Validator log_mask_check()
{
	return CLI::Validator(
		[](std::string &value) -> std::string {
			unsigned int mask = 0;
			if (CLI::detail::lexical_cast(value, mask))
				return "";
			return value + " is not a mask: a mask is a number from 0 to 4294967295 "
				       "whose bits choose the log lines written (1 errors, 4 info; "
				       "the default 7 writes every line)";
		},
		"UINT in [0 - 4294967295]");
}

// --format, with the values a subcommand takes.
void add_format_option(CLI::App *cmd, options &o, const char *help,
		       const std::vector<std::string> &formats = { "text", "json" })
{
	cmd->add_option("--format", o.format, help)->check(CLI::IsMember(formats));
}

// A --node given empty is a mistake (an unset variable in a script), not a
// request for the default node.
std::string node_spec_check(std::string &value)
{
	return value.empty() ? "is empty: give a path, an alias or a label "
			       "(or leave --node out for the one chip node)"
			     : "";
}

// -o '' is the same mistake; - is standard output, as for INPUT.
std::string output_spec_check(std::string &value)
{
	return value.empty() ? "is empty: give a file, or - for standard output" : "";
}

// An overlay option: each value is one overlay, whose --overlay-entry may follow.
void add_overlay_option(CLI::App *cmd, options &o, const std::string &name, tree_options &side,
			const std::string &help)
{
	cmd->add_option_function<std::string>(
		   name,
		   [&o, &side](const std::string &path) {
			   side.overlays.push_back(path);
			   side.overlay_entries.emplace_back();
			   o.last_overlay_entries = &side.overlay_entries;
		   },
		   help)
		->trigger_on_parse();
}

// --overlay-entry names the entry of the overlay given just before it.
std::string set_overlay_entry(options &o, const std::string &spec)
{
	if (!o.last_overlay_entries)
		return "--overlay-entry " + spec + " follows no overlay: it names an entry of the overlay given "
						   "just before it";
	std::string &slot = o.last_overlay_entries->back();
	if (!slot.empty())
		return "--overlay-entry " + spec + ": the overlay before it has one already (" + slot +
		       "); give --overlay again for another entry";
	std::string why = overlay_entry_spec_check(spec);
	if (!why.empty())
		return "--overlay-entry " + why;
	slot = spec;
	return "";
}

// --overlay-entry, for the overlay option given just before it.
void add_overlay_entry_option(CLI::App *cmd, options &o)
{
	cmd->add_option_function<std::string>(
		   "--overlay-entry",
		   [&o](const std::string &spec) {
			   std::string why = set_overlay_entry(o, spec);
			   if (!why.empty())
				   throw CLI::ValidationError(why);
		   },
		   "the entry of the overlay just before it to apply, when that is a "
		   "dtbo.img of several: N (from 0) or id=X[,rev=Y] of its table")
		->trigger_on_parse()
		->type_name("N|id=X[,rev=Y]");
}

// Each of these takes exactly one value per flag, so it can stand anywhere on
// the line (before INPUT too) without swallowing the next argument.
void add_tree_options(CLI::App *cmd, options &o, bool diff = false)
{
	cmd->add_option("--node", o.tree.node,
			"the node: a path, an alias or a label (&label: only the label), "
			"either followed by /child/path (default: the one enabled node "
			"with compatible \"qv7042,adsp\")")
		->check(CLI::Validator(node_spec_check, ""));
	cmd->add_option("-I,--include", o.tree.include_dirs,
			"include directory for cpp and dtc (repeatable, one per flag)")
		->allow_extra_args(false);
	if (!diff) {
		cmd->add_option("--entry", o.tree.entry,
				"the entry (from 0) of an INPUT of several trees: a dtb.img, a boot or "
				"vendor_boot image, concatenated dtbs (default: the one that holds the node)")
			->check(CLI::Range(0, INT_MAX));
		add_overlay_option(cmd, o, "--overlay", o.tree,
				   "apply this overlay (.dtbo, dtbo.img or /plugin/ source) to INPUT "
				   "(repeatable, in order)");
		add_overlay_entry_option(cmd, o);
		return;
	}
	cmd->add_option("--entry-a", o.side_a.entry, "the entry of A, as --entry of parse")
		->check(CLI::Range(0, INT_MAX));
	cmd->add_option("--entry-b", o.side_b.entry, "the entry of B, as --entry of parse")
		->check(CLI::Range(0, INT_MAX));
	add_overlay_option(cmd, o, "--overlay-a", o.side_a, "apply this overlay to A (repeatable)");
	add_overlay_option(cmd, o, "--overlay-b", o.side_b, "apply this overlay to B (repeatable)");
	add_overlay_entry_option(cmd, o);
}

// The help texts give the block's size as the module defines it.
const std::string block_bytes = std::to_string(QV7042_ADSP_CONFIG_SIZE);

const char input_help[] = "a .dts source, a .dtb blob, a live-tree directory "
			  "(/proc/device-tree), an image (dtb.img, boot.img, vendor_boot.img, "
			  "or a partition such as /dev/block/by-name/vendor_boot_a), or - for standard input";

CLI::App *add_parse(CLI::App &app, options &o)
{
	CLI::App *cmd = app.add_subcommand("parse", "Parse the chip's node and show the block");
	cmd->footer("Exit status: 0 the block was shown or written, 2 an error (nothing on stdout).\n"
		    "Examples:\n"
		    "  qv7042-dts parse board.dts                  hex dump on stdout, log on stderr\n"
		    "  qv7042-dts parse board.dts --format json    every field by name\n"
		    "  qv7042-dts parse board.dtb -o block.bin     the " + block_bytes + " raw bytes to a file\n"
		    "  qv7042-dts parse board.dts --format bin > block.bin\n"
		    "  qv7042-dts parse board.dts --node /soc/i2c@0/wlc@3b --log-mask 0\n"
		    "  qv7042-dts parse -I linux/include board.dts --node wlc\n"
		    "  qv7042-dts parse base.dtb --overlay charger.dtbo\n"
		    "  qv7042-dts parse /proc/device-tree\n"
		    "  qv7042-dts parse out/target/product/generic_arm64/vendor_boot.img --entry 1\n"
		    "  qv7042-dts parse vendor_boot.img --overlay dtbo.img --overlay-entry id=0x5\n"
		    "  qv7042-dts parse /dev/block/by-name/vendor_boot_a --overlay /dev/block/by-name/dtbo_a --overlay-entry 3\n");
	cmd->add_option("INPUT", o.input, input_help)->required();
	add_tree_options(cmd, o);
	cmd->add_option("-o,--output", o.output, "write the raw block to FILE (- for standard output)")
		->check(CLI::Validator(output_spec_check, ""));
	add_format_option(cmd, o, "hex (default), json, or bin (raw bytes)", { "hex", "json", "bin" });
	cmd->add_option("--log-mask", o.log_mask, "the log tag's level mask for the call (default 7)")
		->check(log_mask_check());
	return cmd;
}

CLI::App *add_decode(CLI::App &app, options &o)
{
	CLI::App *cmd = app.add_subcommand("decode", "Show a " + block_bytes + "-byte block field by field");
	cmd->footer("Exit status: 0 the block was shown, 2 an error (unreadable, or not " + block_bytes +
		    " bytes).\n"
		    "Examples:\n"
		    "  qv7042-dts decode block.bin                 aligned text, grouped like the block\n"
		    "  qv7042-dts decode block.bin --format json   the same as JSON (see docs/tool.md)\n");
	cmd->add_option("BLOCK", o.input, "a block file of exactly " + block_bytes + " bytes")->required();
	add_format_option(cmd, o, "text (default) or json");
	return cmd;
}

CLI::App *add_check(CLI::App &app, options &o)
{
	CLI::App *cmd = app.add_subcommand(
		"check", "Report what the parse silently does with the node that was likely not meant");
	cmd->footer("Exit status: 0 no findings, 1 findings, 2 the input could not be read.\n"
		    "Examples:\n"
		    "  qv7042-dts check board.dts\n"
		    "  qv7042-dts check board.dtb --node /soc/i2c@a90000/wireless-charger@3b\n"
		    "  qv7042-dts check board.dts --format json | jq '.findings[].property'\n"
		    "  qv7042-dts check base.dts --overlay charger-overlay.dts\n"
		    "  qv7042-dts check dtb.img --entry 2\n");
	cmd->add_option("INPUT", o.input, input_help)->required();
	add_tree_options(cmd, o);
	add_format_option(cmd, o, "text (default) or json");
	return cmd;
}

CLI::App *add_diff(CLI::App &app, options &o)
{
	CLI::App *cmd = app.add_subcommand("diff", "Show the block fields in which A and B differ");
	cmd->footer("A and B are each a block file (" + block_bytes + " bytes) or a device tree (.dts, .dtb),\n"
		    "which is parsed first; a tree with no node to parse has no block, and every\n"
		    "field of the other side is shown against \"(no node)\".\n"
		    "Exit status: 0 equal, 1 different, 2 an input is unreadable or neither side has the node.\n"
		    "Examples:\n"
		    "  qv7042-dts diff old.dts new.dts\n"
		    "  qv7042-dts diff board.dts captured-from-device.bin\n"
		    "  qv7042-dts diff a.bin b.bin --format json\n"
		    "  qv7042-dts diff base.dtb base.dtb --overlay-b charger.dtbo\n"
		    "  qv7042-dts diff vendor_boot.img vendor_boot.img --overlay-a dtbo.img --overlay-entry 0 --overlay-b dtbo.img --overlay-entry 1\n");
	cmd->add_option("A", o.input, "first block file or device tree")->required();
	cmd->add_option("B", o.input_b, "second block file or device tree")->required();
	add_tree_options(cmd, o, true);
	add_format_option(cmd, o, "text (default) or json");
	return cmd;
}
CLI::App *add_report(CLI::App &app, options &o)
{
	CLI::App *cmd = app.add_subcommand("report", "Draw the node's block as one self-contained HTML page");
	cmd->footer("The page: the input, node, compatible, tool version, block size and SHA-256;\n"
		    "check's findings, linked to the fields they concern; the temperature, time and\n"
		    "mode tables as curves, tx_fod_th as bars, the RX FOD sets as a heat map, the FOD\n"
		    "groups as a table; then every field of the block by step. It loads nothing and\n"
		    "runs no script. INPUT (and B) may also be a " + block_bytes + "-byte block file, as decode reads it.\n"
		    "Exit status: 0 the page was written, 2 an error (nothing on stdout).\n"
		    "Examples:\n"
		    "  qv7042-dts report board.dts -o board.html\n"
		    "  qv7042-dts report captured.bin -o captured.html\n"
		    "  qv7042-dts report old.dts --against new.dts -o change.html\n"
		    "  qv7042-dts report base.dtb --overlay tune.dtbo --against base.dtb -o tune.html\n"
		    "  qv7042-dts report -I linux/include board.dts --node wlc > board.html\n");
	cmd->add_option("INPUT", o.input,
			"a .dts source, a .dtb blob, a live-tree directory (/proc/device-tree), "
			"an image (dtb.img, boot.img, vendor_boot.img, a partition), "
			"- for standard input, or a " + block_bytes + "-byte block file")
		->required();
	add_tree_options(cmd, o);
	cmd->add_option("--against", o.input_b,
			"B: draw this block or tree over INPUT's, marking every changed field");
	cmd->add_option("--entry-b", o.side_b.entry, "the entry of B, as --entry is INPUT's")
		->check(CLI::Range(0, INT_MAX));
	add_overlay_option(cmd, o, "--overlay-b", o.side_b, "apply this overlay to B (repeatable)");
	cmd->add_option("-o,--output", o.output, "write the page to FILE");
	return cmd;
}

CLI::App *add_node(CLI::App &app, options &o)
{
	CLI::App *cmd = app.add_subcommand("node", "Print the properties of the node the tool reads");
	cmd->footer("Prints \"// PATH\" of the node chosen, then one line per property in the\n"
		    "node's order, every value as bytes: \"\\tname = [0a 0b];\" or \"\\tname;\".\n"
		    "Exit status: 0 the node was printed, 2 an error (nothing on stdout).\n"
		    "Examples:\n"
		    "  qv7042-dts node board.dts -I linux/include\n"
		    "  qv7042-dts node base.dtb --overlay charger.dtbo --node wlc\n"
		    "  qv7042-dts node --entries out/target/product/generic_arm64/dtbo.img\n"
		    "  qv7042-dts node --entries vendor_boot.img --format json\n");
	cmd->add_option("INPUT", o.input, input_help)->required();
	add_tree_options(cmd, o);
	cmd->add_flag("--entries", o.entries,
		      "list INPUT's entries instead: index, offset, size, a DT table's id, rev, custom "
		      "words and compression, the tree's model and compatible, and the chip's node");
	add_format_option(cmd, o, "with --entries: text (default) or json");
	return cmd;
}
// A descriptor 0 to 2 closed at start would be taken by the next file or pipe
// opened, and a child would read or write that as its own stdin or stdout.
// /dev/null, read-only, holds each place: a read finds nothing, a write fails
// as on a closed descriptor.
void hold_standard_descriptors()
{
	for (int fd = 0; fd <= 2; fd++)
		if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
			int null = open("/dev/null", O_RDONLY);
			if (null >= 0 && null != fd) {
				dup2(null, fd);
				close(null);
			}
		}
}
} // namespace

int main(int argc, char **argv)
{
	hold_standard_descriptors();
	// The version alone, as CLI11 prints it, without building the parser of
	// every subcommand and option first, which was all the cost of the run.
	static const char version[] = "qv7042-dts " QV7042_DTS_VERSION;
	if (argc == 2 && strcmp(argv[1], "--version") == 0) {
		std::cout << version << std::endl;
		return 0;
	}
	CLI::App app{ "qv7042-dts: the QV7042 ADSP parameter block of a device tree", "qv7042-dts" };
	app.footer("Examples:\n"
		   "  qv7042-dts parse examples/board.dts\n"
		   "  qv7042-dts check examples/board.dts\n"
		   "  qv7042-dts decode block.bin\n"
		   "  qv7042-dts diff old.dts new.dts\n"
		   "  qv7042-dts node board.dts\n"
		   "  qv7042-dts report board.dts -o board.html\n"
		   "Run qv7042-dts SUBCOMMAND --help for the options of each.\n"
		   "Exit status: that of the subcommand; 2 when the command line is wrong.\n");
	app.set_version_flag("--version", version);
	app.require_subcommand(1);
	options o;
	std::map<CLI::App *, int (*)(const options &)> runs = {
		{ add_parse(app, o), run_parse },
		{ add_decode(app, o), run_decode },
		{ add_check(app, o), run_check },
		{ add_diff(app, o), run_diff },
		{ add_node(app, o), run_node },
		{ add_report(app, o), run_report },
	};

	try {
		// The first word is the subcommand (the top level has only --help and
		// --version); CLI11 alone would say only that one is required.
		if (argc > 1 && argv[1][0] != '-') {
			const CLI::App &top = app;
			std::string names;
			bool known = false;
			for (const CLI::App *cmd : top.get_subcommands(nullptr)) {
				names += (names.empty() ? "" : ", ") + cmd->get_name();
				known = known || cmd->check_name(argv[1]);
			}
			if (!known)
				throw tool_error("command line", std::string(argv[1]) +
									 ": no such subcommand (there are " +
									 names + ")");
		}
		app.parse(argc, argv);
		for (const auto &[cmd, run] : runs)
			if (cmd->parsed())
				return run(o);
	} catch (const CLI::CallForHelp &e) {
		return app.exit(e);
	} catch (const CLI::CallForAllHelp &e) {
		return app.exit(e);
	} catch (const CLI::CallForVersion &e) {
		return app.exit(e);
	} catch (const CLI::ParseError &e) {
		std::cerr << "qv7042-dts: error: command line: " << shown(e.what()) << '\n';
		return 2;
	} catch (const tool_error &e) {
		std::cerr << "qv7042-dts: error: " << shown(e.where) << ": " << shown(e.why) << '\n';
		if (!e.more.empty())
			std::cerr << shown_lines(e.more) << '\n';
		return 2;
	} catch (const std::exception &e) {
		std::cerr << "qv7042-dts: error: " << shown(e.what()) << '\n';
		return 2;
	}
	return 0;
}
