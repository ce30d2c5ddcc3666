// Choosing the tree of an input of several entries (image_input.h): the base's
// by --entry or by which entry holds the node, an overlay's by --overlay-entry.
#ifndef ENTRY_CHOICE_H
#define ENTRY_CHOICE_H

#include "tools/input/image_input.h"

#include <functional>
#include <string>

// entry: the index given (--entry), or -1 for the one entry whose tree, once
// finish has made of it what the command reads (the overlays applied), holds
// the node that node_spec names ("": one with the chip's compatible). With
// one entry, that one. The tree returned is finish's. Throws tool_error,
// saying, when no single entry holds the node, how many there are and which
// hold it, and to name one with option (--entry, or diff's --entry-a...).
dt_blob dt_choose_entry(const dt_source &s, int entry, const std::string &option,
			const std::string &node_spec, const std::function<dt_blob(dt_blob)> &finish);

// The --overlay-entry text: "" (the only entry), an index, or id=X[,rev=Y] (decimal or 0x hex),
// matched against a DT table's fields. Throws tool_error.
dt_blob dt_choose_overlay_entry(const dt_source &s, const std::string &spec);

// Whether an --overlay-entry text is well formed: "" when it is, else why not.
std::string overlay_entry_spec_check(const std::string &spec);

#endif
