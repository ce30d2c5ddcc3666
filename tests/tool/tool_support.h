// What the tool suites share: a scratch directory, fixture paths, trees made
// from the base fixture with one change; and running the tool (tool_run.h).
#ifndef TOOL_SUPPORT_H
#define TOOL_SUPPORT_H

#include "tool_run.h"

#include "layout_table.h"
#include "tools/input/dt_input.h"
#include "tools/input/dt_util.h"
#include "tools/node/node_choice.h"

#include <string>
#include <vector>

std::string fixture(const std::string &name);

// A fresh directory per test process, removed at exit.
const std::string &scratch_dir();
std::string write_scratch(const std::string &name, const std::string &content);

// A .dts that includes the base fixture and then applies the given body to
// its chip node (labelled wlc): property assignments, /delete-property/ ...
std::string base_with(const std::string &name, const std::string &change);

// The block the real parse builds for the one chip node of a tree.
std::vector<unsigned char> block_of(const std::string &dts_path);

#endif
