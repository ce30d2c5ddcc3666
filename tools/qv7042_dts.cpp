// qv7042-dts: builds, on the host, the block the kernel module would hand to
// the ADSP for a device tree, and shows it.
#include "block_output.h"
#include "dt_input.h"
#include "parse_run.h"
#include "tool_error.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace {
struct parse_options {
	std::string input;
	std::string node;
	std::string output;
	std::vector<std::string> include_dirs;
	unsigned int log_mask = 7;
};

int run_parse(const parse_options &o)
{
	dt_blob blob = dt_load(o.input, o.include_dirs);
	int node = dt_select_node(blob, o.node);
	parse_result r = parse_node(blob, node, o.log_mask);

	for (const std::string &line : r.log)
		std::cerr << line << '\n';
	if (r.rc != 0)
		throw tool_error(o.input, "qv7042_adsp_parse_dts returned " + std::to_string(r.rc));
	if (!o.output.empty())
		write_file_atomic(o.output, r.block);
	else
		write_hex_dump(std::cout, r.block);
	std::cout.flush();
	if (!std::cout)
		throw tool_error("stdout", "write failed");
	return 0;
}

void add_parse(CLI::App &app, parse_options &o)
{
	CLI::App *parse = app.add_subcommand("parse", "Parse the chip's node and show the block");
	parse->footer("Examples:\n"
		      "  qv7042-dts parse board.dts                 hex dump on stdout, log on stderr\n"
		      "  qv7042-dts parse board.dtb -o block.bin    the 1104 raw bytes\n"
		      "  qv7042-dts parse board.dts --node /soc/i2c@0/wlc@3b --log-mask 0\n");
	parse->add_option("INPUT", o.input, "a .dts source or a .dtb blob")->required();
	parse->add_option("--node", o.node, "path of the node (default: the one with compatible "
					    "\"qv7042,adsp\")");
	parse->add_option("-o,--output", o.output, "write the raw block to FILE instead of a hex dump");
	parse->add_option("-I,--include", o.include_dirs, "include directory for cpp and dtc");
	parse->add_option("--log-mask", o.log_mask, "the log tag's level mask for the call (default 7)")
		->check(CLI::Range(0u, 0xffffffffu));
}
} // namespace

int main(int argc, char **argv)
{
	CLI::App app{ "qv7042-dts: the QV7042 ADSP parameter block of a device tree", "qv7042-dts" };
	app.require_subcommand(1);
	parse_options parse;
	add_parse(app, parse);

	try {
		app.parse(argc, argv);
		if (app.got_subcommand("parse"))
			return run_parse(parse);
	} catch (const CLI::CallForHelp &e) {
		return app.exit(e);
	} catch (const CLI::CallForAllHelp &e) {
		return app.exit(e);
	} catch (const CLI::ParseError &e) {
		std::cerr << "qv7042-dts: error: command line: " << e.what() << '\n';
		return 2;
	} catch (const tool_error &e) {
		std::cerr << "qv7042-dts: error: " << e.where << ": " << e.why << '\n';
		return 2;
	} catch (const std::exception &e) {
		std::cerr << "qv7042-dts: error: " << e.what() << '\n';
		return 2;
	}
	return 0;
}
