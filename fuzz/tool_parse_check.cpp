// The tool's parse of a fuzzed tree, checked.
#include "tool_parse_check.h"
#include "parse_checks.h"

#include "../tools/node/node_choice.h"
#include "../tools/parse_run.h"
#include "../tools/tool_error.h"

#include <cstdio>

void check_tool_parse(const std::function<dt_blob()> &load, const std::string &spec)
{
	try {
		dt_blob blob = load();
		int node = dt_choose_node(blob, spec).offset;
		parse_result r = parse_node(blob, node, 7);
		// check_failed never returns, so a failed parse stops here, before its block and log are
		// read.
		if (r.rc != 0)
			check_failed("result", -1, 0, r.rc);
		// Only one count is reported, allocations first: 3 and 1 print 3, while 2 and 1 print 1.
		if (r.allocs != 2 || r.frees != 2)
			check_failed("allocations and releases (the block released after)", -1, 2,
				     r.allocs != 2 ? r.allocs : r.frees);
		check_block(r.block.data(), r.block.size());
		// check_log takes no size, so it has to follow check_block, which is given the block's
		// length.
		check_log(r.log, r.block.data());
	} catch (const tool_error &) {
		// the clear error the tool prints
	} catch (const std::exception &e) {
		fprintf(stderr, "not a tool_error: %s\n", e.what());
		__builtin_trap();
	}
}
