// One call of qv7042_adsp_parse_dts on a node, with everything it said: the one
// place that sets the log mask, the log sink and the allocator up around a parse.
#ifndef PARSE_RUN_H
#define PARSE_RUN_H

#include "tools/input/dt_input.h"
#include "tool_error.h"

#include "../host/host_env.h"
#include "../qv7042_adsp/qv7042_adsp.h"

#include <string>
#include <vector>

// What callers differ in; the defaults are a plain parse with every line on.
struct parse_options {
	unsigned int log_mask = 7; // the tag's mask for the call (7: every line), restored afterwards
	// false: leave the mask alone (another thread may be changing it)
	bool set_mask = true;
	// Lines go to this sink instead of into the result's log (the observer,
	// a benchmark that only counts them, a test that acts on a line).
	host_printk_sink sink = nullptr;
	void *sink_ctx = nullptr;
	// true: the block stays allocated in the result's para for the caller to
	// kfree, and the counters cover the call alone; false: its bytes are
	// copied into the result's block and it is released, that free counted.
	bool keep_block = false;
	long fail_at = 0; // the n-th allocation attempt of the call fails; 0: none
	// para and size as the call finds them, so a caller can see whether the
	// call wrote them; or passed as null pointers, for the argument checks.
	qv7042_adsp_config *para_before = nullptr;
	u32 size_before = 0;
	bool null_para = false, null_size = false;
};

struct parse_result {
	int rc = 0;
	std::vector<unsigned char> block;   // the bytes handed over (empty on failure or keep_block)
	unsigned int size = 0;              // what the parse wrote through size
	qv7042_adsp_config *para = nullptr; // keep_block, or a failed call: as the call left it
	std::vector<std::string> log;       // "<L>text", one per _printk call (no custom sink)
	long allocs = 0, frees = 0, attempts = 0; // allocator counters of this call
};

// The seam as one run found it, to be put back by parse_seam_leave. Between
// the two, parses run with the options' mask, sink and planned failure; a
// loop that times many parses (the benchmark) enters once around it.
struct parse_seam {
	bool mask_set = false;
	unsigned int old_mask = 0;
	host_printk_sink old_sink = nullptr;
	void *old_ctx = nullptr;
	bool fail_planned = false;
	host_alloc_stats before{};
};

// log collects the "<L>text" lines when the options name no sink.
parse_seam parse_seam_enter(const parse_options &o, std::vector<std::string> *log);
// The allocator's counts since parse_seam_enter.
host_alloc_stats parse_seam_counts(const parse_seam &s);
void parse_seam_leave(const parse_seam &s);

// np may be null (the argument checks).
parse_result parse_once(device_node *np, const parse_options &o);

// The tool's parse: the node of a DTB in memory with the given mask; the
// block is released before returning.
parse_result parse_node(const dt_blob &blob, int node_offset, unsigned int log_mask);

// The tool's error for a parse of where's node that returned rc (not 0).
tool_error parse_failure(const std::string &where, int rc);

#endif
