// The chip's node of an input as every command takes it: the input read, the
// tree loaded, the overlays applied in order, the node chosen.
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
	std::vector<std::string> overlay_entries; // --overlay-entry of each overlay ("": none given)
	int entry = -1;                        // --entry of an input of entries; -1: the one with the node
	std::string entry_option = "--entry";  // the option that gives entry, as its errors name it
	// A side of diff, "A" or "B", named in the errors of the node's choice.
	// A side may also be a block file, or a tree without the node: then
	// chip_node's block or absent says so, and there is no node.
	std::string side;
	// report: a block file is taken as it is, also when no side is named (the
	// node's errors are then those of every other command).
	bool block_file = false;
};

struct chip_node {
	dt_blob blob;
	int offset = -1;
	std::vector<node_note> notes;
	std::vector<unsigned char> block; // a side that is a block file: its bytes
	std::string absent;               // a side whose tree has no node: why
};

// Throws tool_error.
chip_node open_chip_node(const std::string &input, const tree_options &o);

// The tree a command reads from an opened input: its entry chosen, each
// overlay's entry chosen and applied in order. Throws tool_error.
dt_blob open_tree(const dt_source &input, const tree_options &o);

#endif
