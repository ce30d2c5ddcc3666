// Comparing two blocks field by field; either side may be a block file or a
// device tree, which is parsed first.
#ifndef DIFF_H
#define DIFF_H

#include "block_fields.h"
#include "tools/node/chip_node.h"
#include "decode.h"

#include <ostream>
#include <string>
#include <vector>

// A file of a block's size that is not a flattened tree is a block; anything
// else is read as a device tree (o: its node, -I and overlays) and parsed (its node's warnings go to stderr). A tree
// without the node (none with the chip's compatible, or none that --node
// names) gives no block: the result is empty and absent says why. side ("A"
// or "B") is named in the errors of the node's choice. Throws tool_error.
std::vector<unsigned char> load_block_or_tree(const std::string &path, const tree_options &o,
					      const std::string &side, std::string &absent);

// The leaves whose bytes differ, in block order. An empty side (a tree with
// no node, so no block) differs from the other in every leaf.
std::vector<const block_leaf *> diff_blocks(const std::vector<unsigned char> &a,
					    const std::vector<unsigned char> &b);

// An empty side's value is "(no node)" in text, null in JSON.
void write_diff_text(std::ostream &out, const std::vector<const block_leaf *> &d,
		     const std::vector<unsigned char> &a, const std::vector<unsigned char> &b);
ordered_json diff_json(const std::vector<const block_leaf *> &d, const std::vector<unsigned char> &a,
		       const std::vector<unsigned char> &b);

#endif
