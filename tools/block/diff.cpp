// Field-level comparison of two blocks over the leaves of the field table.
#include "diff.h"
#include "tools/parse_run.h"

#include <cstdio>
#include <cstring>
#include <iostream>

std::vector<unsigned char> load_block_or_tree(const std::string &path, const tree_options &o,
					      std::string &absent)
{
	// Either c.block holds the bytes of a block file, or c.offset gives the node in the tree,
	// negative when there is none.
	chip_node c = open_chip_node(path, o);
	absent = c.absent;
	// Returns the block file as it is, or an empty vector for a tree without the node; callers
	// tell the two apart by empty().
	if (!c.block.empty() || c.offset < 0)
		return c.block;
	// Written before the parse, so the warnings are seen even if it fails.
	write_node_warnings(std::cerr, c.blob.path, c.notes);
	parse_result r = parse_node(c.blob, c.offset, 0);
	if (r.rc != 0)
		throw parse_failure(path, r.rc);
	return r.block;
}

std::vector<const block_leaf *> diff_blocks(const std::vector<unsigned char> &a,
					    const std::vector<unsigned char> &b)
{
	// An empty side stands for a missing node, not for a block of the wrong size, so it skips the
	// check.
	if (!a.empty())
		check_block_size("first block", a.size());
	if (!b.empty())
		check_block_size("second block", b.size());
	std::vector<const block_leaf *> d;
	// The empty tests must come before memcmp, which would otherwise read from a vector without
	// data. Two empty sides also list every leaf. The pointers refer to the shared table, not to a
	// or b.
	for (const block_leaf &l : block_leaves())
		if (a.empty() || b.empty() || memcmp(a.data() + l.offset, b.data() + l.offset, l.size) != 0)
			d.push_back(&l);
	return d;
}

namespace {
std::string side_text(const block_leaf &l, const std::vector<unsigned char> &block)
{
	return block.empty() ? "(no node)" : leaf_text(l, block.data());
}
} // namespace

void write_diff_text(std::ostream &out, const std::vector<const block_leaf *> &d,
		     const std::vector<unsigned char> &a, const std::vector<unsigned char> &b)
{
	char head[96];
	for (const block_leaf *l : d) {
		// A label that is already part of the path, as with the dummy_config slots, is not
		// repeated in brackets.
		bool named = l->label.empty() || l->path.find(l->label) != std::string::npos;
		std::string name = l->path + (named ? "" : " (" + l->label + ")");
		snprintf(head, sizeof(head), "%6u  %s", l->offset, name.c_str());
		out << head << '\n'
		    << "        - " << side_text(*l, a) << '\n'
		    << "        + " << side_text(*l, b) << '\n';
	}
}

ordered_json diff_json(const std::vector<const block_leaf *> &d, const std::vector<unsigned char> &a,
		       const std::vector<unsigned char> &b)
{
	ordered_json out = ordered_json::array();
	for (const block_leaf *l : d) {
		ordered_json j;
		j["field"] = l->path;
		j["offset"] = l->offset;
		j["size"] = l->size;
		// Unlike the text form, this gives the label even when the path contains it.
		if (!l->label.empty())
			j["label"] = l->label;
		// Both branches are wrapped because the conditional needs a common type. The values are
		// the strings of the text form, numbers included.
		j["a"] = a.empty() ? ordered_json(nullptr) : ordered_json(leaf_text(*l, a.data()));
		j["b"] = b.empty() ? ordered_json(nullptr) : ordered_json(leaf_text(*l, b.data()));
		out.push_back(j);
	}
	return out;
}
