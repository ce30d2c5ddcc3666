// check's report as text for reading and as JSON for programs (both described
// in docs/tool.md), and the names its kinds and severities print as.
#include "check.h"
#include "check_parts.h"
#include "tools/shown_text.h"

namespace {
// Each kind in the list becomes its own spelling as a string, so the table follows the list's
// order and needs no edit of its own when a kind is added.
#define CHECK_FINDING_KIND_TEXT(name) #name,
const char *const kind_names[] = { CHECK_FINDING_KINDS(CHECK_FINDING_KIND_TEXT) };
#undef CHECK_FINDING_KIND_TEXT
static_assert(sizeof(kind_names) / sizeof(kind_names[0]) == finding_kind_count);

// Indexed by the number of the severity, so the strings must stay in the order of the enum's
// values.
const char *const severity_names[] = { "error", "warning" };
} // namespace

const char *finding_kind_name(finding_kind k)
{
	return kind_names[(unsigned)k];
}

const char *finding_severity_name(finding_severity s)
{
	return severity_names[(unsigned)s];
}

void write_check_text(std::ostream &out, const check_report &r)
{
	out << shown(r.input) << ": " << shown(r.node) << ": ";
	if (r.findings.empty()) {
		out << "no findings\n";
		return;
	}
	out << r.findings.size() << (r.findings.size() == 1 ? " finding\n" : " findings\n");
	for (const finding &f : r.findings) {
		out << '\n'
		    << finding_severity_name(f.severity) << ": " << shown(f.property) << ": "
		    << shown(f.message) << '\n'
		    << "  write instead: " << shown(f.fix) << '\n';
		if (!f.fields.empty())
			out << "  block fields: " << shown(check_detail::join(f.fields)) << '\n';
	}
}

ordered_json check_json(const check_report &r)
{
	ordered_json j;
	j["input"] = r.input;
	j["node"] = r.node;
	// Set before the loop so that a report without findings still carries an empty array;
	// otherwise the key would be missing.
	j["findings"] = ordered_json::array();
	for (const finding &f : r.findings) {
		ordered_json o;
		o["property"] = f.property;
		o["severity"] = finding_severity_name(f.severity);
		o["kind"] = finding_kind_name(f.kind);
		// A finding's message lacks its subject, as in "is never read by the module", so the
		// property goes in front to make a sentence.
		o["message"] = f.property + " " + f.message;
		o["fix"] = f.fix;
		o["related"] = f.related;
		o["fields"] = f.fields;
		j["findings"].push_back(o);
	}
	return j;
}
