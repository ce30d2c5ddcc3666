// What the page draws of one input: its block (parsed from a tree, or a block
// file as captured), where it came from, and check's findings on its node.
#ifndef REPORT_SIDE_H
#define REPORT_SIDE_H

#include "tools/block/decode.h"
#include "tools/check/check.h"
#include "tools/node/chip_node.h"

#include <string>
#include <vector>

struct report_side {
	std::string input;                   // as given ("standard input" for -)
	bool block_file = false;             // a captured block: no node, no findings
	std::string node;                    // the node's path (a tree)
	int entry = -1;                      // the --entry read, of an input of several trees
	std::vector<std::string> compatible; // the node's compatible strings
	std::vector<unsigned char> block;
	ordered_json json;                   // decode_json(block): every value the page shows
	std::vector<finding> findings;       // check's, on the node
};

// The input opened as every command opens one (o: its --node, -I, --entry
// and overlays; o.side, with --against, "A" or "B"): a block file is taken as
// it is, a tree's node is parsed and checked, its warnings going to stderr as
// check writes them. An overlay or an entry for a block file (overlay_flag
// and entry_flag name the options), or --node for a block given alone, is an
// error: it would silently do nothing. So is a side of --against whose tree
// has no node. Throws tool_error.
report_side load_report_side(const std::string &input, const tree_options &o,
			     const char *overlay_flag = "--overlay", const char *entry_flag = "--entry");

// The block a node with no properties gives: what each field holds when its
// property is missing.
const std::vector<unsigned char> &default_block();

#endif
