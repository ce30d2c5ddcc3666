// The chip's node of an input as the tool's commands take it: the tree
// loaded, the overlays applied in order, the node chosen.
#ifndef CHIP_NODE_H
#define CHIP_NODE_H

#include "tools/input/dt_input.h"
#include "tools/input/image_input.h"
#include "node_choice.h"

#include <string>
#include <vector>

struct tree_options {
	std::string node;                      // --node: path, alias or label
	std::vector<std::string> include_dirs; // -I
	std::vector<std::string> overlays;     // --overlay, in order
	int entry = -1;                        // --entry of an input of entries; -1: the one with the node
	std::vector<std::string> overlay_entries; // --overlay-entry of each overlay ("": none)
};

struct chip_node {
	dt_blob blob;
	int offset = -1;
	std::vector<node_note> notes;
};

// Throws tool_error.
chip_node open_chip_node(const std::string &input, const tree_options &o);

// The tree a command reads from the opened input: its entry chosen, the
// overlays applied in order. Throws tool_error.
dt_blob open_tree(const dt_source &input, const tree_options &o);

#endif
