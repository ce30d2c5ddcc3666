// One walk of a flattened tree in its order, keeping the line of nodes from
// the root down to the node it is at, so that a node's parents, their status
// and its path come from the walk rather than from a search of the tree for
// each parent (libfdt's fdt_parent_offset starts again from the root).
#ifndef DT_WALK_H
#define DT_WALK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libfdt.h>
}

// The offsets of the nodes from the root down to one node, both included.
using dt_line = std::vector<int>;

// Calls each(node, line) for every node, in the tree's order; line ends with
// node, and its size less one is the node's depth.
template <typename Each>
void dt_walk(const void *fdt, Each each)
{
	dt_line line;
	int depth = 0;
	// Past the root's end the depth goes below zero: the walk is over.
	for (int node = 0; node >= 0 && depth >= 0; node = fdt_next_node(fdt, node, &depth)) {
		line.resize((size_t)depth);
		line.push_back(node);
		each(node, line);
	}
}

// The line of one node, by a walk that stops there; empty when no node
// starts at that offset.
dt_line dt_line_to(const void *fdt, int node);

// The path of the line's first n nodes (all of them by default), written as
// fdt_get_path writes it; "?" when a name cannot be read.
std::string dt_line_path(const void *fdt, const dt_line &line, size_t n = SIZE_MAX);

#endif
