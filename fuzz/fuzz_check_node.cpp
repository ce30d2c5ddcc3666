// Fuzz target for `qv7042-dts check`: the node is built from the input as in the
// structure-aware parse target, and the check runs over it as the tool runs it,
// text and JSON. Whatever the node holds, the check must finish, and every finding
// must have a severity of "error" or "warning" and a message. (Its property may be
// the empty name: a tree can hold a property of that name.)
#include "parse_checks.h"
#include "prop_script.h"

#include "../tools/check/check.h"

#include <cstdint>
#include <cstdio>
#include <sstream>

extern "C" {
#include <libfdt.h>
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	dt_blob blob{ "fuzz.dtb", build_dtb(decode_props(data, size)) };
	int node = fdt_path_offset(blob.data.data(), "/wlc");
	if (node < 0)
		check_failed("node /wlc of the built tree", -1, 0, node);

	check_report report = check_node(blob, node);
	std::ostringstream out;
	write_check_text(out, report);
	// As the tool writes JSON: bytes that are not UTF-8 become U+FFFD.
	out << check_json(report).dump(2, ' ', false, ordered_json::error_handler_t::replace);

	for (size_t i = 0; i < report.findings.size(); i++) {
		const finding &f = report.findings[i];
		const std::string severity = finding_severity_name(f.severity);
		if (f.message.empty() || (severity != "error" && severity != "warning")) {
			fprintf(stderr, "finding %zu: property \"%s\", severity \"%s\", message \"%s\"\n", i,
				f.property.c_str(), severity.c_str(), f.message.c_str());
			check_failed("a finding without severity or message", -1, 0, (long)i);
		}
	}
	return 0;
}
