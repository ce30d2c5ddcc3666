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

#endif
