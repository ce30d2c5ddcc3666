// Fuzz target for the tool's input path: arbitrary bytes as a .dtb file go through
// what `qv7042-dts parse FILE.dtb` runs (check the blob, choose the node, parse).
// Each input ends in a clear error (tool_error) or in a parse that holds every
// invariant; anything else (a crash, a hang, a sanitizer report, another
// exception) is a finding.
#include "parse_checks.h"

#include "../tools/input/dt_input.h"
#include "../tools/node/node_choice.h"
#include "../tools/parse_run.h"
#include "../tools/tool_error.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	std::vector<char> bytes(reinterpret_cast<const char *>(data),
				reinterpret_cast<const char *>(data) + size);
	try {
		dt_blob blob = dt_from_bytes("fuzz.dtb", std::move(bytes));
		int node = dt_choose_node(blob, "").offset;
		parse_result r = parse_node(blob, node, 7);
		if (r.rc != 0)
			check_failed("result", -1, 0, r.rc);
		if (r.allocs != 2 || r.frees != 2)
			check_failed("allocations and releases (the block released after)", -1, 2,
				     r.allocs != 2 ? r.allocs : r.frees);
		check_block(r.block.data(), r.block.size());
		check_log(r.log, r.block.data());
	} catch (const tool_error &) {
		// the clear error the tool prints
	} catch (const std::exception &e) {
		fprintf(stderr, "not a tool_error: %s\n", e.what());
		__builtin_trap();
	}
	return 0;
}
