// One call of qv7042_adsp_parse_dts on a node, with everything it said.
#ifndef PARSE_RUN_H
#define PARSE_RUN_H

#include "dt_input.h"

#include <string>
#include <vector>

struct parse_result {
	int rc = 0;
	std::vector<unsigned char> block; // the bytes handed over (empty on failure)
	unsigned int size = 0;            // what the parse wrote through size
	std::vector<std::string> log;     // "<L>text", one per _printk call
	long allocs = 0, frees = 0;       // allocator counters of this call
};

// Runs the parse with the tag's mask set to log_mask for the call (restored
// afterwards); the block is released before returning.
parse_result parse_node(const dt_blob &blob, int node_offset, unsigned int log_mask);

#endif
