// Node choice by the kernel's own rules: a node is available when its status
// is absent, "okay" or "ok" (compared exactly), compatible strings are compared
// without case, and a node under a disabled parent is never probed.
#include "node_choice.h"
#include "tools/input/dt_overlay.h"
#include "tools/input/dt_util.h"
#include "tools/input/dt_walk.h"
#include "tools/edit_distance.h"
#include "tools/shown_text.h"
#include "tools/tool_error.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <map>
#include <tuple>
#include <unordered_set>

extern "C" {
#include <libfdt.h>
}

const char qv7042_compatible[] = "qv7042,adsp";

namespace {
std::vector<std::string> strings_of(const void *fdt, int node, const char *name)
{
	int len = 0;
	const void *v = fdt_getprop(fdt, node, name, &len);
	return v ? dt_strings(v, (size_t)len) : std::vector<std::string>();
}

std::string quoted_list(const std::vector<std::string> &strings)
{
	std::string out;
	for (const std::string &s : strings)
		out += (out.empty() ? "\"" : ", \"") + s + "\"";
	return out;
}

bool is_chip(const void *fdt, int node)
{
	for (const std::string &c : strings_of(fdt, node, "compatible"))
		if (strcasecmp(c.c_str(), qv7042_compatible) == 0)
			return true;
	return false;
}

// A node's own status allows probing: absent, "okay" or "ok".
bool own_status_ok(const void *fdt, int node)
{
	int len = 0;
	const char *s = static_cast<const char *>(fdt_getprop(fdt, node, "status", &len));
	if (!s)
		return true;
	return len > 0 && memchr(s, '\0', (size_t)len) && (strcmp(s, "okay") == 0 || strcmp(s, "ok") == 0);
}

// Where in the line the node itself, or the nearest node above it, has a
// status that stops the probe; or -1.
int disabled_at(const void *fdt, const dt_line &line)
{
	for (size_t i = line.size(); i-- > 0;)
		if (!own_status_ok(fdt, line[i]))
			return (int)i;
	return -1;
}

// What one walk of the tree finds when no node is named: the chip's nodes, those
// enabled, the compatible strings that may be a typo of the chip's, and whether
// the tree is an overlay. A failed choice then reports from what the walk saw,
// so that it walks the tree no more than a successful one does.
// Nodes are kept by offset, not by their line: a line is as long as the tree
// is deep, and a tree of chips each under the last would keep the square of
// its size.
struct tree_scan {
	std::vector<int> chips, enabled;
	// Compatible strings whose length is within two of the chip's: only
	// those can be within two edits of it. Each points into the tree.
	struct candidate {
		int node;
		const char *text;
		size_t len;
	};
	std::vector<candidate> near_candidates;
	bool overlay = false;
};

tree_scan scan_tree(const void *fdt)
{
	tree_scan t;
	const size_t want = strlen(qv7042_compatible);
	// Per depth of the walk: whether that node or one above it stops the probe.
	std::vector<bool> stopped;

	dt_walk(fdt, [&](int node, const dt_line &line) {
		t.overlay = t.overlay || dt_overlay_mark(fdt, node, (int)line.size() - 1);
		const size_t depth = line.size() - 1;
		stopped.resize(depth);
		stopped.push_back((depth > 0 && stopped[depth - 1]) || !own_status_ok(fdt, node));

		int len = 0;
		const void *v = fdt_getprop(fdt, node, "compatible", &len);
		bool chip = false;
		// Each string compared without allocating.
		dt_each_string(v, v ? (size_t)len : 0, [&](std::string_view c) {
			if (c.size() == want && strncasecmp(c.data(), qv7042_compatible, want) == 0)
				chip = true;
			else if (c.size() + 2 >= want && c.size() <= want + 2)
				t.near_candidates.push_back({ node, c.data(), c.size() });
		});
		if (chip) {
			t.chips.push_back(node);
			if (!stopped.back())
				t.enabled.push_back(node);
		}
	});
	return t;
}

// The paths of the nodes, in the tree's order, from one walk; the walk stops
// writing them once they hold more bytes than the tree (a chain of nodes has
// paths of the square of its length), and *more says how many were left out.
std::map<int, std::string> paths_of(const void *fdt, const std::vector<int> &nodes, size_t *more)
{
	std::unordered_set<int> wanted(nodes.begin(), nodes.end());
	std::map<int, std::string> out;
	size_t bytes = 0;
	*more = 0;
	dt_walk(fdt, [&](int node, const dt_line &line) {
		if (!wanted.count(node))
			return;
		if (bytes > fdt_totalsize(fdt)) {
			++*more;
			return;
		}
		std::string path = dt_line_path(fdt, line);
		bytes += path.size();
		out.emplace(node, std::move(path));
	});
	return out;
}

// ", and N more" for what paths_of left out.
std::string more_text(size_t more)
{
	return more ? ", and " + std::to_string(more) + " more" : "";
}

// Compatible strings within two edits of the chip's, as "<path> has "<s>"".
std::string typo_hint(const void *fdt, const tree_scan &t)
{
	std::string want = qv7042_compatible;
	std::vector<const tree_scan::candidate *> typos;
	std::vector<int> nodes;
	for (const tree_scan::candidate &k : t.near_candidates) {
		size_t d = edit_distance(lower_case(std::string(k.text, k.len)), want);
		if (d > 0 && d <= 2) {
			typos.push_back(&k);
			nodes.push_back(k.node);
		}
	}
	size_t more = 0;
	std::map<int, std::string> paths = paths_of(fdt, nodes, &more);
	std::string out;
	for (const tree_scan::candidate *k : typos)
		if (paths.count(k->node))
			out += (out.empty() ? "" : "; ") + paths.at(k->node) + " has \"" + std::string(k->text, k->len) + "\"";
	return out.empty() ? "" : "; likely a typo: " + out + more_text(more);
}

// What a fragment of an overlay is applied to: target-path, or the label its
// target phandle is fixed up from, or the phandle itself.
std::string fragment_target(const void *fdt, int fragment, const std::string &fragment_path)
{
	std::vector<std::string> path = strings_of(fdt, fragment, "target-path");
	if (!path.empty())
		return "target-path \"" + path[0] + "\"";
	int len = 0;
	const void *t = fdt_getprop(fdt, fragment, "target", &len);
	if (!t || len != 4)
		return "no target";
	std::string ref = fragment_path + ":target:0";
	int fixups = fdt_subnode_offset(fdt, 0, "__fixups__");
	if (fixups >= 0)
		for (const host_fdt_property &p : host_fdt_list_properties(fdt, fixups))
			for (const std::string &fixup : dt_strings(p.value, (size_t)p.len))
				if (fixup == ref)
					return "target <&" + std::string(p.name) + ">";
	char hex[16];
	snprintf(hex, sizeof(hex), "0x%x", fdt32_ld(static_cast<const fdt32_t *>(t)));
	return "target <" + std::string(hex) + ">";
}

// Where in the line the fragment above a node of an overlay is (the parent of
// its __overlay__), or -1.
int fragment_of(const void *fdt, const dt_line &line)
{
	for (size_t i = line.size(); i-- > 1;) {
		const char *name = fdt_get_name(fdt, line[i], nullptr);
		if (name && strcmp(name, "__overlay__") == 0)
			return (int)i - 1;
	}
	return -1;
}

int by_label(const void *fdt, const std::string &label, const std::string &rest)
{
	int symbols = fdt_path_offset(fdt, "/__symbols__");
	if (symbols < 0)
		return -FDT_ERR_NOTFOUND;
	std::vector<std::string> target = strings_of(fdt, symbols, label.c_str());
	if (target.empty())
		return -FDT_ERR_NOTFOUND;
	return fdt_path_offset(fdt, (target[0] + rest).c_str());
}


std::vector<std::string> names_in(const void *fdt, const char *node_path)
{
	std::vector<std::string> out;
	int node = fdt_path_offset(fdt, node_path);
	if (node >= 0)
		for (const host_fdt_property &p : host_fdt_list_properties(fdt, node))
			out.push_back(p.name);
	return out;
}

std::string last_part(const std::string &path)
{
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> components(const std::string &path)
{
	std::vector<std::string> out;
	for (size_t at = 0; at < path.size();) {
		size_t end = path.find('/', at);
		end = end == std::string::npos ? path.size() : end;
		if (end > at)
			out.push_back(path.substr(at, end - at));
		at = end + 1;
	}
	return out;
}

// One component of a path as asked against one of a node's: as libfdt
// does, "soc" names "soc@0" too.
bool same_name(const std::string &w, const std::string &h)
{
	return w == h || (w.find('@') == std::string::npos && h.rfind(w + "@", 0) == 0);
}

// The three candidates nearest to what was asked for: those that share the
// most leading components with it, then those as deep as it, then by the
// last component (the node's own name is what is usually right), then by the
// whole.
std::string three_nearest(const std::string &asked, std::vector<std::string> candidates)
{
	std::vector<std::string> want = components(asked);
	auto score = [&](const std::string &c) {
		std::vector<std::string> have = components(c);
		size_t common = 0;
		while (common < want.size() && common < have.size() && same_name(want[common], have[common]))
			common++;
		size_t depth = have.size() > want.size() ? have.size() - want.size() : want.size() - have.size();
		return std::make_tuple(want.size() - common, depth, edit_distance(last_part(asked), last_part(c)),
				       edit_distance(asked, c));
	};
	std::sort(candidates.begin(), candidates.end());
	candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
	std::stable_sort(candidates.begin(), candidates.end(),
			 [&](const std::string &a, const std::string &b) { return score(a) < score(b); });
	std::string out;
	for (size_t i = 0; i < candidates.size() && i < 3; i++)
		out += (i ? ", " : "") + candidates[i];
	return out;
}

// The three paths of the tree nearest to asked, as three_nearest orders them,
// without writing out every node's path (a tree 100,000 deep holds paths of
// ten billion bytes in all). One walk scores each node by three_nearest's
// first three keys, which need only the node's name and what its parent
// shared with asked; the paths are written only for the nodes of the best
// scores, whole groups of equal ones, until they give three paths.
std::string three_nearest_paths(const void *fdt, const std::string &asked)
{
	const std::vector<std::string> want = components(asked);
	const std::string asked_last = last_part(asked);
	using key = std::tuple<size_t, size_t, size_t>;
	std::vector<std::pair<key, int>> scored;
	// Per depth of the walk: the path's components so far, and how many of
	// the first of them are asked's.
	std::vector<std::pair<size_t, size_t>> above;
	dt_walk(fdt, [&](int node, const dt_line &line) {
		size_t depth = line.size() - 1;
		const char *raw = depth ? fdt_get_name(fdt, node, nullptr) : "";
		std::string name = raw ? raw : "";
		auto [parts, common] = depth ? above[depth - 1] : std::pair<size_t, size_t>{ 0, 0 };
		for (const std::string &part : components(name)) {
			if (common == parts && common < want.size() && same_name(want[common], part))
				common++;
			parts++;
		}
		above.resize(depth);
		above.push_back({ parts, common });
		size_t apart = parts > want.size() ? parts - want.size() : want.size() - parts;
		scored.push_back({ { want.size() - common, apart, edit_distance(asked_last, last_part(name)) }, node });
	});
	std::sort(scored.begin(), scored.end());
	std::vector<std::string> paths;
	for (size_t taken = 0; taken < scored.size();) {
		size_t end = taken;
		while (end < scored.size() && (end < 3 || scored[end].first == scored[end - 1].first))
			end++;
		std::unordered_set<int> wanted;
		for (size_t i = taken; i < end; i++)
			wanted.insert(scored[i].second);
		dt_walk(fdt, [&](int node, const dt_line &line) {
			if (wanted.count(node))
				paths.push_back(dt_line_path(fdt, line));
		});
		taken = end;
		std::vector<std::string> distinct = paths;
		std::sort(distinct.begin(), distinct.end());
		if (std::unique(distinct.begin(), distinct.end()) - distinct.begin() >= 3)
			break;
	}
	return three_nearest(asked, paths);
}

int resolve(const dt_blob &blob, const std::string &spec)
{
	const void *fdt = blob.data.data();
	if (spec[0] == '/') {
		int off = fdt_path_offset(fdt, spec.c_str());
		if (off < 0)
			throw tool_error(blob.path, "node " + spec + ": no such node; nearest: " +
							    three_nearest_paths(fdt, spec));
		return off;
	}
	std::string name = spec[0] == '&' ? spec.substr(1) : spec;
	size_t slash = name.find('/');
	std::string head = name.substr(0, slash);
	std::string rest = slash == std::string::npos ? "" : name.substr(slash);
	int off = spec[0] == '&' ? -FDT_ERR_NOTFOUND : fdt_path_offset(fdt, name.c_str());
	if (off < 0)
		off = by_label(fdt, head, rest);
	if (off >= 0)
		return off;
	std::vector<std::string> names = names_in(fdt, "/aliases");
	std::vector<std::string> labels = names_in(fdt, "/__symbols__");
	names.insert(names.end(), labels.begin(), labels.end());
	std::string why = "node " + spec + ": no such alias or label";
	if (!rest.empty() && (fdt_path_offset(fdt, head.c_str()) >= 0 || by_label(fdt, head, "") >= 0))
		why = "node " + spec + ": " + head + " has no node " + rest.substr(1);
	else if (labels.empty())
		why += " (labels of a .dtb are known only when it was compiled with dtc -@)";
	throw tool_error(blob.path, why + (names.empty() ? "" : "; nearest: " + three_nearest(head, names)));
}

// line: the chosen node's, from the root.
void add_notes(const void *fdt, const dt_line &line, std::vector<node_note> &notes)
{
	const int node = line.back();
	std::string path = dt_line_path(fdt, line);
	int i = disabled_at(fdt, line);
	if (i >= 0) {
		const int at = line[(size_t)i];
		const std::string at_path = dt_line_path(fdt, line, (size_t)i + 1);
		std::vector<std::string> status = strings_of(fdt, at, "status");
		std::string value = status.empty() ? "" : status[0];
		if (at == node)
			notes.push_back({ "node", "status",
					  "is \"" + value + "\": the kernel does not probe a node that is "
					  "not \"okay\", so the module never builds this block",
					  "status = \"okay\"; or leave status out" });
		else
			notes.push_back({ "node", "status",
					  "of " + at_path + " is \"" + value +
						  "\": the kernel does not probe the nodes under it, "
						  "so the module never builds this block",
					  "status = \"okay\"; in " + at_path });
	}

	if (!is_chip(fdt, node)) {
		std::vector<std::string> compatible = strings_of(fdt, node, "compatible");
		std::string said = compatible.empty() ? "is missing"
						      : "is " + quoted_list(compatible);
		std::string typo;
		for (const std::string &c : compatible) {
			if (edit_distance(lower_case(c), qv7042_compatible) <= 2)
				typo = " (\"" + c + "\" is likely a typo)";
		}
		notes.push_back({ "node", "compatible",
				  said + typo + ": " + path + " is not the chip's node, the module "
				  "is not bound to it",
				  "compatible = \"" + std::string(qv7042_compatible) +
					  "\"; or choose the chip's node with --node" });
	}

	int f = fragment_of(fdt, line);
	if (f >= 0) {
		const std::string fragment_path = dt_line_path(fdt, line, (size_t)f + 1);
		notes.push_back({ "", "overlay",
				  "the input is an overlay: " + path + " is parsed as it stands; " + fragment_path +
					  " is for " + fragment_target(fdt, line[(size_t)f], fragment_path) +
					  " of a base tree, whose node may hold more",
				  "give the base tree and this file with --overlay to see what the board gets" });
	}
}
} // namespace

node_choice dt_choose_node(const dt_blob &blob, const std::string &spec)
{
	const void *fdt = blob.data.data();
	node_choice c;
	if (!spec.empty()) {
		c.offset = resolve(blob, spec);
		add_notes(fdt, dt_line_to(fdt, c.offset), c.notes);
		return c;
	}

	tree_scan scan = scan_tree(fdt);
	const std::vector<int> &chips = scan.chips, &enabled = scan.enabled;
	const std::vector<int> &pick = enabled.empty() ? chips : enabled;
	if (pick.size() == 1) {
		c.offset = pick[0];
		add_notes(fdt, dt_line_to(fdt, c.offset), c.notes);
		return c;
	}
	std::string compatible = std::string("compatible \"") + qv7042_compatible + "\"";
	if (pick.empty()) {
		if (scan.overlay)
			throw tool_error(blob.path, "an overlay with no node with " + compatible +
							    typo_hint(fdt, scan) + ": give the base tree as INPUT "
							    "and this file with --overlay");
		throw tool_error(blob.path, "no node with " + compatible + typo_hint(fdt, scan) +
						    " (name one with --node PATH)");
	}
	size_t more = 0;
	std::string paths;
	for (const auto &[node, path] : paths_of(fdt, pick, &more))
		paths += (paths.empty() ? "" : ", ") + path;
	paths += more_text(more);
	std::string disabled = enabled.empty()	       ? ", all disabled"
			       : chips.size() > pick.size() ? " (and " + std::to_string(chips.size() - pick.size()) +
								      " disabled)"
							    : "";
	throw tool_error(blob.path, std::to_string(pick.size()) + " nodes with " + compatible +
					    disabled + ": " + paths + " (choose one with --node PATH)");
}

bool dt_lacks_node(const dt_blob &blob, const std::string &spec)
{
	const void *fdt = blob.data.data();
	if (spec.empty()) {
		for (int node = 0; node >= 0; node = fdt_next_node(fdt, node, nullptr))
			if (is_chip(fdt, node))
				return false;
		return true;
	}
	try {
		resolve(blob, spec);
		return false;
	} catch (const tool_error &) {
		return true;
	}
}

std::vector<int> dt_chip_nodes(const dt_blob &blob)
{
	std::vector<int> out;
	const void *fdt = blob.data.data();
	for (int node = 0; node >= 0; node = fdt_next_node(fdt, node, nullptr))
		if (is_chip(fdt, node))
			out.push_back(node);
	return out;
}

void write_node_warnings(std::ostream &out, const std::string &where,
			 const std::vector<node_note> &notes)
{
	for (const node_note &n : notes)
		out << "qv7042-dts: warning: " << shown(where) << ": " << shown(n.property) << ": "
		    << shown(n.message) << " (" << shown(n.fix) << ")\n";
}
