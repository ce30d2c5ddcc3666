// of_get_property over a node unflattened as the kernel keeps it: properties in
// a list walked with strcmp, as of_find_property does. The benchmark links
// of_live.cpp in place of of_fdt.cpp, so that a look-up costs what it costs in
// a kernel rather than libfdt's checked walk of the flattened tree.
#ifndef HOST_OF_LIVE_H
#define HOST_OF_LIVE_H

#include "host_env.h"

#include <memory>
#include <string>
#include <vector>

// One entry of the node's list: the kernel's struct property, its value
// pointing into the DTB as the kernel's points into the unflattened blob.
struct host_live_property {
	const char *name;
	int length;
	const void *value;
	const host_live_property *next;
};

// What a device_node pointer handed to this seam's of_get_property points at:
// the flattened node first (so the same pointer still names the node in its
// DTB), then the head of its list.
struct host_live_node {
	device_node fdt;
	const host_live_property *properties;
};

// A node and the storage of its list, at a stable address.
struct host_live_tree {
	host_live_node node{};
	std::vector<host_live_property> props;
	std::string unit_name; // the value of the "name" property the kernel adds
};

// The node at offset in blob, its properties in the blob's order and then
// "name" (its unit name without the unit address) when the blob has none, as
// unflatten_device_tree() builds it. The blob must outlive the result.
std::unique_ptr<host_live_tree> host_live_unflatten(const void *blob, int offset);

// The pointer the parse is given.
inline device_node *host_live_np(host_live_tree &t)
{
	return &t.node.fdt;
}

#endif
