// Loading one side of a report through the pipeline every command shares: a
// captured block as it is, or a tree's node, parsed and checked.
#include "report_side.h"

#include "tools/check/observe.h"
#include "tools/input/dt_util.h"
#include "tools/parse_run.h"
#include "tools/tool_error.h"

#include <libfdt.h>

#include <iostream>

namespace {
std::vector<std::string> compatible_strings(const dt_blob &blob, int node)
{
	int len = 0;
	const void *p = fdt_getprop(blob.data.data(), node, "compatible", &len);
	return p ? dt_strings(p, (size_t)len) : std::vector<std::string>();
}
} // namespace

report_side load_report_side(const std::string &input, const tree_options &o, const char *overlay_flag,
			     const char *entry_flag)
{
	report_side s;
	s.input = input == "-" ? stdin_name : input;
	tree_options t = o;
	t.block_file = true;
	chip_node c = open_chip_node(input, t);
	if (!c.block.empty()) {
		// Beside another input --node may be meant for it; alone, or an
		// overlay of this side, it would silently do nothing.
		const char *given = !o.overlays.empty()		   ? overlay_flag
				    : o.entry >= 0			   ? entry_flag
				    : o.side.empty() && !o.node.empty() ? "--node"
									   : nullptr;
		if (given)
			throw tool_error("command line", std::string(given) + ": " + input +
								 " is a block file, which has no tree to apply it to");
		s.block_file = true;
		s.block = std::move(c.block);
		s.json = decode_json(s.block);
		return s;
	}
	if (!c.absent.empty())
		throw tool_error(s.input + " (" + o.side + ")",
				 c.absent + ": the module builds no block for it, so there is nothing to draw");
	check_report r = check_node(c.blob, c.offset, c.notes);
	write_node_warnings(std::cerr, c.blob.path, r.warnings);
	parse_result p = parse_node(c.blob, c.offset, 0);
	if (p.rc != 0)
		throw parse_failure(input, p.rc);
	s.node = r.node;
	s.entry = o.entry;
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
