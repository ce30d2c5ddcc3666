// What `qv7042-dts parse` runs on a tree, for the fuzz targets that make one:
// the node chosen, the parse, and every check of parse_checks.h.
#ifndef FUZZ_TOOL_PARSE_CHECK_H
#define FUZZ_TOOL_PARSE_CHECK_H

#include "../tools/input/dt_input.h"

#include <functional>
#include <string>

// load gives the tree (it may throw the tool's error); the node is chosen by
// spec ("" the one chip node). Ends quietly in a tool_error, the clear error
// the tool prints, or in a parse that holds every check; anything else traps.
void check_tool_parse(const std::function<dt_blob()> &load, const std::string &spec);

#endif
