// Loading, overlays and node choice in the order every command uses.
#include "chip_node.h"
#include "entry_choice.h"
#include "tools/input/dt_overlay.h"
#include "tools/tool_error.h"

#include "qv7042_adsp/qv7042_adsp.h"

namespace {
// A file of the block's size that is neither a flattened tree nor named as a
// source is a block; standard input and a directory are always trees.
bool is_block_file(const dt_input &in)
{
	const std::string &p = in.path;
	bool source = p.size() > 4 && (p.compare(p.size() - 4, 4, ".dts") == 0 ||
				       p.compare(p.size() - 5, 5, ".dtsi") == 0);
	return p != "-" && !in.directory && in.bytes.size() == QV7042_ADSP_CONFIG_SIZE &&
	       !is_dtb(in.bytes) && !source;
}

void choose(chip_node &c, const std::string &spec)
{
	node_choice choice = dt_choose_node(c.blob, spec);
	c.offset = choice.offset;
	c.notes = std::move(choice.notes);
}
} // namespace

dt_blob open_tree(const dt_source &input, const tree_options &o)
{
	// Each overlay's entry is chosen once, before the base's entries are tried.
	std::vector<dt_blob> overlays;
	for (size_t i = 0; i < o.overlays.size(); i++)
		overlays.push_back(dt_choose_overlay_entry(dt_open_source(o.overlays[i], o.include_dirs),
							   i < o.overlay_entries.size() ? o.overlay_entries[i] : ""));
	return dt_choose_entry(input, o.entry, o.entry_option, o.node, [&](dt_blob base) {
		for (const dt_blob &overlay : overlays)
			base = dt_apply_overlay(std::move(base), overlay);
		return base;
	});
}

chip_node open_chip_node(const std::string &input, const tree_options &o)
{
	chip_node c;
	// An image is mapped, not read: a partition may be far longer than it.
	std::optional<dt_source> source = dt_open_image(input);
	if (!source) {
		dt_input in = dt_read(input);
		if ((!o.side.empty() || o.block_file) && is_block_file(in)) {
			c.block.assign(in.bytes.begin(), in.bytes.end());
			return c;
		}
		// Overlays may reach any node of the tree by label, so the whole tree then.
		source = dt_open_input(std::move(in), o.include_dirs, o.overlays.empty() ? o.node : "");
	}
	c.blob = open_tree(*source, o);
	if (o.side.empty()) {
		choose(c, o.node);
		return c;
	}
	// Loading and the overlays fail as for any command; the node's choice
	// names diff's side, since A and B are often the same file.
	try {
		choose(c, o.node);
	} catch (const tool_error &e) {
		if (!dt_lacks_node(c.blob, o.node))
			throw tool_error(e.where + " (" + o.side + ")", e.why);
		c.absent = e.why;
	}
	return c;
}
