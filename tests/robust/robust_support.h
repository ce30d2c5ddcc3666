// Support for the robustness suites: trees from .dts text or the example board,
// and one direct call of qv7042_adsp_parse_dts that records what it said and
// allocated on the calling thread, without touching the log mask.
#ifndef TESTS_ROBUST_SUPPORT_H
#define TESTS_ROBUST_SUPPORT_H

#include "host/host_env.h"
#include "include/kernel/kernel_env.h" // kfree, to release the blocks
#include "qv7042_adsp/qv7042_adsp.h"
#include "tools/dt_input.h"

#include <string>
#include <vector>

// dtc on the text, checked like the tool checks a blob.
dt_blob dts_blob(const std::string &source);
dt_blob example_blob();

// A tree whose one "qv7042,adsp" node holds the given property lines.
std::string chip_source(const std::string &props);

struct direct_parse {
	int rc = 0;
	qv7042_adsp_config *para = nullptr; // as the call left it
	u32 size = 0;                       // as the call left it
	std::vector<std::string> log;       // "<L>text"
	long allocs = 0, frees = 0;         // during the call
};

// para and size start as given, so a test can see whether the call wrote them.
direct_parse parse_direct(const dt_blob &blob, int node, qv7042_adsp_config *para_before = nullptr,
			  u32 size_before = 0);

std::vector<unsigned char> block_of(const direct_parse &p);

#endif
