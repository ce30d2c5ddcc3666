// Fuzz target for the tool's input path: arbitrary bytes as a .dtb file go through
// what `qv7042-dts parse FILE.dtb` runs (check the blob, choose the node, parse);
// bytes that make an overlay are applied first, as `parse base.dtb --overlay
// FILE.dtbo` applies them, to a base with the chip's node below the label i2c.
// Each input ends in a clear error (tool_error) or in a parse that holds every
// invariant; anything else (a crash, a hang, a sanitizer report, another
// exception) is a finding.
#include "parse_checks.h"

#include "../tools/input/dt_input.h"
#include "../tools/input/dt_overlay.h"
#include "hostile_trees.h"
#include "../tools/node/node_choice.h"
#include "../tools/parse_run.h"
#include "../tools/tool_error.h"

#include <cstdint>
#include <cstdio>

namespace {
// The base each overlay is applied to: the base of the hostile trees, labels
// and all, compiled once by libfdt's writer (no dtc in the fuzzer).
dt_blob overlay_base()
{
	static const std::string base = [] {
		tree_writer w;
		w.begin("").begin("i2c@1000").prop("phandle", std::string("\0\0\0\1", 4)).chip().end();
		w.begin("__symbols__").prop("i2c", std::string("/i2c@1000", 10)).end();
		return w.end().finish();
	}();
	return dt_from_bytes("base.dtb", std::vector<char>(base.begin(), base.end()));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	std::vector<char> bytes(reinterpret_cast<const char *>(data),
				reinterpret_cast<const char *>(data) + size);
	try {
		dt_blob blob = dt_from_bytes("fuzz.dtb", std::move(bytes));
		if (dt_is_overlay(blob))
			blob = dt_apply_overlay(overlay_base(), blob);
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
