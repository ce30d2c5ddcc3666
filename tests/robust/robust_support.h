// Support for the robustness suites: trees from .dts text or the example board,
// and one direct call of qv7042_adsp_parse_dts that records what it said and
// allocated on the calling thread, without touching the log mask.
#ifndef TESTS_ROBUST_SUPPORT_H
#define TESTS_ROBUST_SUPPORT_H

#include "host/host_env.h"
#include "include/kernel/kernel_env.h" // kfree, to release the blocks
#include "qv7042_adsp/qv7042_adsp.h"
#include "tools/dt_input.h"
#include "tools/node_choice.h"
#include "tools/parse_run.h"

#include <string>
#include <vector>

// dtc on the text, checked like the tool checks a blob.
dt_blob dts_blob(const std::string &source);
dt_blob example_blob();

// A tree whose one "qv7042,adsp" node holds the given property lines.
std::string chip_source(const std::string &props);

// The call's own result, log and counters; the block stays in para for the
// test to kfree. para and size start as given, so a test can see whether the
// call wrote them; the n-th allocation attempt fails when fail_at is n.
using direct_parse = parse_result;
direct_parse parse_direct(const dt_blob &blob, int node, qv7042_adsp_config *para_before = nullptr,
			  u32 size_before = 0, long fail_at = 0);

std::vector<unsigned char> block_of(const direct_parse &p);

#endif
