// Reading a live device tree as the kernel shows it (/proc/device-tree,
// /sys/firmware/devicetree/base): a directory per node, a file per property.
#ifndef LIVE_TREE_H
#define LIVE_TREE_H

#include <string>
#include <vector>

// The flattened tree the directory stands for. The kernel adds a "name"
// property to every node from its name; those files are left out, so the
// tree equals the .dtb it was made from. A directory whose "name" is not empty
// is one node, not a root: it becomes the one node under an empty root.
// Entries are taken in name order (sysfs lists them in no fixed order).
std::vector<char> live_tree_blob(const std::string &dir);

// The same tree read only along node_path, a path from the root as --node
// takes it: the root's and each ancestor's own properties, the node's whole
// subtree, and the root's __fixups__ (where an overlay names a fragment's
// target). All the tool reads of a node chosen by its path is there, so it
// gives what the whole tree gives, while no other node is opened: a device's
// tree of thousands of files costs a few dozen, and a file elsewhere that the
// user may not read does not stop it. Empty when some component leads to no
// directory, or dir is one node's own directory: the caller then reads the
// whole tree, and reports as it does there.
std::vector<char> live_tree_blob_along(const std::string &dir, const std::string &node_path);

#endif
