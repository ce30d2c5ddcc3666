// Loading, overlays and node choice in the order every command uses.
#include "chip_node.h"
#include "entry_choice.h"
#include "tools/input/dt_overlay.h"

dt_blob open_tree(const dt_source &input, const tree_options &o)
{
	// Each overlay's entry is chosen once, before the base's entries are tried.
	std::vector<std::pair<std::string, dt_blob>> overlays;
	for (size_t i = 0; i < o.overlays.size(); i++) {
		dt_source s = dt_open_source(o.overlays[i], o.include_dirs);
		std::string spec = i < o.overlay_entries.size() ? o.overlay_entries[i] : "";
		dt_blob b = dt_choose_overlay_entry(s, spec);
		overlays.emplace_back(s.entries ? b.path : o.overlays[i], std::move(b));
	}
	return dt_choose_entry(input, o.entry, o.node, [&](dt_blob base) {
		for (const auto &[name, overlay] : overlays)
			base = dt_apply_overlay(std::move(base), name, overlay);
		return base;
	});
}

chip_node open_chip_node(const std::string &input, const tree_options &o)
{
	chip_node c;
	// Overlays may reach any node of the tree by label, so the whole tree then.
	c.blob = open_tree(dt_open_source(input, o.include_dirs, o.overlays.empty() ? o.node : ""), o);
	node_choice choice = dt_choose_node(c.blob, o.node);
	c.offset = choice.offset;
	c.notes = std::move(choice.notes);
	return c;
}
