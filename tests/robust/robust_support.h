// Support for the robustness suites: the example board, and the set-up of a
// direct call of qv7042_adsp_parse_dts (tests/common/trees.h) that records what
// it said and allocated on the calling thread, without touching the log mask.
#ifndef TESTS_ROBUST_SUPPORT_H
#define TESTS_ROBUST_SUPPORT_H

#include "host/host_env.h"
#include "include/kernel/kernel_env.h" // kfree, to release the blocks
#include "qv7042_adsp/qv7042_adsp.h"
#include "layout_table.h"
#include "tests/common/trees.h"

#include <string>
#include <vector>

dt_blob example_blob();

// The set-up of the suites' direct calls (parse_direct): the log mask left
// alone, so a test may change it from another thread; para and size start as
// given, so a test can see whether the call wrote them; the n-th allocation
// attempt fails when fail_at is n.
parse_options mask_left_alone(qv7042_adsp_config *para_before = nullptr, u32 size_before = 0,
			      long fail_at = 0);

#endif
