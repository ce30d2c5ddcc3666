// The chip's node of an input as the tool's commands take it: the tree
// loaded, the overlays applied in order, the node chosen.
#ifndef CHIP_NODE_H
#define CHIP_NODE_H

#include "tools/input/dt_input.h"
#include "node_choice.h"

#include <string>
#include <vector>

struct tree_options {
	std::string node;                      // --node: path, alias or label
	std::vector<std::string> include_dirs; // -I
	std::vector<std::string> overlays;     // --overlay, in order
};

struct chip_node {
	dt_blob blob;
	int offset = -1;
	std::vector<node_note> notes;
};

// Throws tool_error.
chip_node open_chip_node(const std::string &input, const tree_options &o);

#endif
