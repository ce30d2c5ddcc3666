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

// The block of one side: the block file itself, or the block the parse
// builds from the tree's node (its warnings go to stderr); o.side names the
// side. A tree without the node (none with the chip's compatible, or none
// that --node names) gives no block: the result is empty and absent says
// why. Throws tool_error.
std::vector<unsigned char> load_block_or_tree(const std::string &path, const tree_options &o,
					      std::string &absent);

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
