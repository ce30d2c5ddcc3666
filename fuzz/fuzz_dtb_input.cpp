// Fuzz target for the tool's input path: arbitrary bytes as a .dtb file go through
// what `qv7042-dts parse FILE.dtb` runs (check the blob, choose the node, parse);
// bytes that make an overlay are applied first, as `parse base.dtb --overlay
// FILE.dtbo` applies them, to a base with the chip's node below the label i2c.
// Each input ends in a clear error (tool_error) or in a parse that holds every
// invariant; anything else (a crash, a hang, a sanitizer report, another
// exception) is a finding.
#include "tool_parse_check.h"

#include "../tools/input/dt_input.h"
#include "../tools/input/dt_overlay.h"
#include "hostile_trees.h"

#include <cstdint>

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
	check_tool_parse(
		[&] {
			dt_blob blob = dt_from_bytes("fuzz.dtb", std::vector<char>(reinterpret_cast<const char *>(data),
										   reinterpret_cast<const char *>(data) + size));
			return dt_is_overlay(blob) ? dt_apply_overlay(overlay_base(), blob) : blob;
		},
		"");
	return 0;
}
