// What every suite builds its cases with: a chip node from property lines, .dts
// text compiled to a blob checked as the tool checks one, and a direct call of
// the entry point that leaves the block to the caller.
#ifndef TESTS_COMMON_TREES_H
#define TESTS_COMMON_TREES_H

#include "tools/input/dt_input.h"
#include "tools/node/node_choice.h"
#include "tools/parse_run.h"

#include <string>
#include <vector>

// A tree whose one "qv7042,adsp" node (named chip) holds the given property lines.
std::string chip_source(const std::string &props);

// dtc on the source text (no cpp); the blob is checked like the tool checks one.
dt_blob compile_dts_text(const std::string &source);

// One call of qv7042_adsp_parse_dts with o's set-up; the block stays in the
// result's para for the caller to kfree, whatever o.keep_block says.
parse_result parse_direct(device_node *np, parse_options o = {});
parse_result parse_direct(const dt_blob &blob, int node, parse_options o = {});

// The bytes of a block parse_direct kept (empty when the call failed).
std::vector<unsigned char> kept_block(const parse_result &p);

#endif
