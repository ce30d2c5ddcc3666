// Loading, overlays and node choice in the order every command uses.
#include "chip_node.h"
#include "tools/input/dt_overlay.h"

chip_node open_chip_node(const std::string &input, const tree_options &o)
{
	chip_node c;
	// Overlays may reach any node of the tree by label, so the whole tree then.
	c.blob = dt_apply_overlays(dt_load(input, o.include_dirs, o.overlays.empty() ? o.node : ""),
				   o.overlays, o.include_dirs);
	node_choice choice = dt_choose_node(c.blob, o.node);
	c.offset = choice.offset;
	c.notes = std::move(choice.notes);
	return c;
}
