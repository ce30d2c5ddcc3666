// Choosing the chip's node the way the kernel would probe it: by path, alias
// or label, skipping disabled nodes, and saying what is wrong with the one chosen.
#ifndef NODE_CHOICE_H
#define NODE_CHOICE_H

#include "tools/input/dt_input.h"

#include <ostream>
#include <string>
#include <vector>

// The binding's compatible string: the chip's node is the one that has it.
extern const char qv7042_compatible[];

// Something about the chosen node the user should hear. A note with a kind is
// also a finding of check (kind "node"); one without is only a warning.
struct node_note {
	std::string kind;     // "node", or "" for a warning only
	std::string property; // the property it is about
	std::string message;  // what follows "<property>: "
	std::string fix;
};

struct node_choice {
	int offset = -1;
	std::vector<node_note> notes;
};

// spec: "" (the one enabled node compatible with "qv7042,adsp"), a path
// ("/soc/..."), an alias of /aliases (also "alias/sub/path"), or a label of
// __symbols__ ("wlc" or "&wlc"). Throws tool_error when no node can be chosen.
node_choice dt_choose_node(const dt_blob &blob, const std::string &spec);

// True when the tree has no node for spec: for "", no node with the chip's
// compatible at all (enabled or not); else none that the path, alias or label names.
bool dt_lacks_node(const dt_blob &blob, const std::string &spec);

// Every node with the chip's compatible, enabled or not, in tree order.
std::vector<int> dt_chip_nodes(const dt_blob &blob);

// "qv7042-dts: warning: <where>: <property>: <message> (<fix>)", one a line.
void write_node_warnings(std::ostream &out, const std::string &where,
			 const std::vector<node_note> &notes);

#endif
