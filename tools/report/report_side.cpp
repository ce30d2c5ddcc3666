// Loading one side of a report: a captured block as decode reads it, or a
// tree through the pipeline every command shares, parsed and checked.
#include "report_side.h"

#include "tools/check/observe.h"
#include "tools/input/dt_util.h"
#include "tools/parse_run.h"
#include "tools/tool_error.h"

#include "qv7042_adsp/qv7042_adsp.h"

#include <libfdt.h>
#include <sys/stat.h>

#include <iostream>

namespace {
// Only a regular file of the block's size is read to see whether it is one;
// anything else goes to the tree loader untouched (standard input included).
bool is_block_input(const std::string &input)
{
	struct stat st;
	if (input == "-" || stat(input.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
	    st.st_size != QV7042_ADSP_CONFIG_SIZE)
		return false;
	return is_block_bytes(input, read_file(input));
}

std::vector<std::string> compatible_strings(const dt_blob &blob, int node)
{
	int len = 0;
	const char *p = static_cast<const char *>(fdt_getprop(blob.data.data(), node, "compatible", &len));
	std::vector<std::string> out;
	for (int i = 0; p && i < len;) {
		std::string s(p + i, strnlen(p + i, len - i));
		i += (int)s.size() + 1;
		out.push_back(s);
	}
	return out;
}
} // namespace

report_side load_report_side(const std::string &input, const tree_options &o)
{
	report_side s;
	s.input = input;
	if (is_block_input(input)) {
		const char *given = !o.node.empty() ? "--node" : !o.overlays.empty() ? "--overlay" : nullptr;
		if (given)
			throw tool_error("command line", std::string(given) + ": " + input +
								 " is a block file, which has no tree to apply it to");
		s.block_file = true;
		s.block = load_block_file(input);
		s.json = decode_json(s.block);
		return s;
	}
	chip_node c = open_chip_node(input, o);
	check_report r = check_node(c.blob, c.offset, c.notes);
	write_node_warnings(std::cerr, c.blob.path, r.warnings);
	parse_result p = parse_node(c.blob, c.offset, 0);
	if (p.rc != 0)
		throw parse_failure(input, p.rc);
	s.node = r.node;
	s.compatible = compatible_strings(c.blob, c.offset);
	s.block = p.block;
	s.json = decode_json(s.block);
	s.findings = std::move(r.findings);
	return s;
}

const std::vector<unsigned char> &default_block()
{
	static const std::vector<unsigned char> block = [] {
		int node;
		dt_blob empty = empty_node_tree(&node);
		return parse_node(empty, node, 0).block;
	}();
	return block;
}
