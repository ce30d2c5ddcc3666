// check's entry: one observed parse of the node, the checks run over it in a
// fixed order, and the state they share. Each check relates what the parse
// asked for (the reader calls and their lengths), what it found (the property
// as it is in the node), what it said (its log lines) and what it stored.
#include "check.h"
#include "check_parts.h"
#include "tools/input/dt_util.h"
#include "tools/parse_run.h"
#include "tools/tool_error.h"

#include <algorithm>

namespace check_detail {
namespace {
std::vector<node_prop> node_properties(const dt_blob &blob, int node)
{
	std::vector<node_prop> out;
	for (const host_fdt_property &p : host_fdt_list_properties(blob.data.data(), node))
		out.push_back({ p.name, std::vector<unsigned char>(p.value, p.value + p.len) });
	return out;
}
} // namespace

bool in_node(const check_state &c, const std::string &n)
{
	return std::any_of(c.props.begin(), c.props.end(),
			   [&](const node_prop &p) { return p.name == n; });
}

void add(check_state &c, finding f)
{
	if (f.fields.empty())
		f.fields = fields_of(f.property);
	c.out.push_back(std::move(f));
}

const parse_event *first_read(const check_state &c, const std::string &name, event_kind kind)
{
	for (const parse_event &e : c.obs.events)
		if (e.kind == kind && e.name == name)
			return &e;
	return nullptr;
}

bool set_was_read(const check_state &c, const std::string &set)
{
	const parse_event *e = first_read(c, set, event_kind::read_u8_array);
	return e && e->rc == 0;
}
} // namespace check_detail

check_report check_node(const dt_blob &blob, int node_offset, const std::vector<node_note> &notes)
{
	using namespace check_detail;
	check_state c{ blob, node_offset, observe_parse(blob, node_offset), {}, {}, {}, {} };
	if (c.obs.rc != 0)
		throw parse_failure(blob.path, c.obs.rc);
	c.props = node_properties(blob, node_offset);
	c.asked = names_asked(c.obs);
	check_lengths(c);
	check_chains(c);
	check_groups(c);
	check_shared_tables(c);
	check_unknown(c);

	check_report r;
	r.input = blob.path;
	r.node = dt_node_path(blob.data.data(), node_offset);
	for (const node_note &n : notes) {
		if (n.kind.empty())
			r.warnings.push_back(n);
		else
			r.findings.push_back({ n.property, finding_severity::error, finding_kind::node,
					       n.message, n.fix, {}, {} });
	}
	r.findings.insert(r.findings.end(), c.out.begin(), c.out.end());
	return r;
}
