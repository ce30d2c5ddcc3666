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
	std::string input;                   // as given on the command line
	bool block_file = false;             // a captured block: no node, no findings
	std::string node;                    // the node's path (a tree)
	std::vector<std::string> compatible; // the node's compatible strings
	std::vector<unsigned char> block;
	ordered_json json;                   // decode_json(block): every value the page shows
	std::vector<finding> findings;       // check's, on the node
};

// A block file (as decode reads it: a file of the block's size that is no
// flattened tree and no source), else a tree opened as every command opens
// one and parsed, its node checked; the node's warnings go to stderr as
// check writes them. A block with tree options is an error: they would
// silently do nothing. Throws tool_error.
report_side load_report_side(const std::string &input, const tree_options &o);

// The block a node with no properties gives: what each field holds when its
// property is missing.
const std::vector<unsigned char> &default_block();

#endif
