// A live-tree directory made from a blob the way the kernel shows one under
// /proc/device-tree, for the tests that read such directories.
#ifndef LIVE_TREE_DIR_H
#define LIVE_TREE_DIR_H

#include <string>
#include <vector>

// dir (created) gets a directory per node and a file per property, and in
// every node a "name" file holding the node's name up to any '@', NUL ended
// (empty for the root), as the kernel adds one. Throws on a failure.
void write_live_tree(const std::vector<char> &dtb, const std::string &dir);

#endif
