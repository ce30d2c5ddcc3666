// Field-level comparison of two blocks over the leaves of the field table.
#include "diff.h"
#include "tools/input/dt_input.h"
#include "tools/input/image_input.h"
#include "tools/input/dt_overlay.h"
#include "tools/input/dt_util.h"
#include "tools/node/node_choice.h"
#include "tools/parse_run.h"
#include "tools/tool_error.h"

#include "qv7042_adsp/qv7042_adsp.h"

#include <cstdio>
#include <cstring>
#include <iostream>

std::vector<unsigned char> load_block_or_tree(const std::string &path, const tree_options &o,
					      const std::string &side, std::string &absent)
{
	absent.clear();
	// Standard input and live-tree directories are always device trees; a
	// file read to see whether it is a block is handed on as read.
	dt_source loaded;
	if (path == "-")
		loaded = dt_open_source(path, o.include_dirs);
	else if (is_directory(path))
		loaded = dt_single_source(dt_load_live_tree(path));
	else {
		std::vector<char> bytes = read_file(path);
		bool source = path.size() > 4 && (path.compare(path.size() - 4, 4, ".dts") == 0 ||
						  path.compare(path.size() - 5, 5, ".dtsi") == 0);
		if (bytes.size() == QV7042_ADSP_CONFIG_SIZE && !is_dtb(bytes) && !source &&
		    !is_android_image(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size()))
			return std::vector<unsigned char>(bytes.begin(), bytes.end());
		loaded = dt_open_source_bytes(path, std::move(bytes), o.include_dirs);
	}

	// Loading and the overlays fail as for any command; the node's choice
	// names the side, since A and B are often the same file.
	dt_blob blob = open_tree(loaded, o);
	node_choice choice;
	try {
		choice = dt_choose_node(blob, o.node);
	} catch (const tool_error &e) {
		if (!dt_lacks_node(blob, o.node))
			throw tool_error(e.where + " (" + side + ")", e.why);
		absent = e.why;
		return {};
	}
	write_node_warnings(std::cerr, blob.path, choice.notes);
	parse_result r = parse_node(blob, choice.offset, 0);
	if (r.rc != 0)
		throw parse_failure(path, r.rc);
	return r.block;
}

std::vector<const block_leaf *> diff_blocks(const std::vector<unsigned char> &a,
					    const std::vector<unsigned char> &b)
{
	if (!a.empty())
		check_block_size("first block", a.size());
	if (!b.empty())
		check_block_size("second block", b.size());
	std::vector<const block_leaf *> d;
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
		if (!l->label.empty())
			j["label"] = l->label;
		j["a"] = a.empty() ? ordered_json(nullptr) : ordered_json(leaf_text(*l, a.data()));
		j["b"] = b.empty() ? ordered_json(nullptr) : ordered_json(leaf_text(*l, b.data()));
		out.push_back(j);
	}
	return out;
}
