// A node's properties as device-tree source lines, every value as raw bytes,
// so a tree built from them holds exactly the same values.
#ifndef NODE_TEXT_H
#define NODE_TEXT_H

#include "tools/input/dt_input.h"

#include <string>

// "// <path>\n", then "\t<name> = [0a 0b ...];\n" or "\t<name>;\n" for each
// property in the node's own order.
std::string node_property_lines(const dt_blob &blob, int node);

#endif
