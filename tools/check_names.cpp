// Names in check: the nearest known name to a misspelt one, the block fields a
// property fills, its row in the module's catalogue, and the check of the
// properties the module never reads.
#include "block_fields.h"
#include "check_parts.h"
#include "edit_distance.h"
#include "standard_props.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>

namespace check_detail {
namespace {
std::string lower_case(std::string s)
{
	for (char &c : s)
		c = (char)tolower((unsigned char)c);
	return s;
}
} // namespace

// The known name closest to name, compared in lower case and, for a name with
// a vendor prefix, without it.
std::string nearest(const std::string &raw, const std::vector<std::string> &known, size_t *dist)
{
	std::string name = lower_case(raw);
	if (name.find(',') != std::string::npos)
		name = name.substr(name.find(',') + 1);
	std::string best;
	size_t bd = SIZE_MAX;
	for (const std::string &k : known) {
		size_t d = edit_distance(name, k);
		auto prefix = [&](const std::string &x) {
			size_t i = 0;
			while (i < x.size() && i < name.size() && x[i] == name[i])
				i++;
			return i;
		};
		if (d < bd || (d == bd && prefix(k) > prefix(best))) {
			bd = d;
			best = k;
		}
	}
	*dist = bd;
	return best;
}

// Close enough to suggest: a third of the name's length, at least 2 edits.
bool close_enough(const std::string &name, size_t d)
{
	return d <= std::max<size_t>(2, name.size() / 3);
}

// Block fields a property fills, by the field table.
std::vector<std::string> fields_of(const std::string &prop)
{
	std::vector<std::string> out;
	for (const field_desc &f : block_fields()) {
		if (f.property && prop == f.property)
			out.push_back(f.name);
		if (f.type == field_type::records && f.labels)
			for (unsigned i = 0; i < f.count; i++)
				if (prop == f.labels[i])
					out.push_back(std::string(f.name) + "[" + std::to_string(i) + "]");
	}
	return out;
}

const block_leaf *leaf_at(const std::string &path)
{
	static const std::map<std::string, const block_leaf *> by_path = [] {
		std::map<std::string, const block_leaf *> m;
		for (const block_leaf &l : block_leaves())
			m[l.path] = &l;
		return m;
	}();
	auto it = by_path.find(path);
	return it == by_path.end() ? nullptr : it->second;
}

const qv7042_prop *catalogue_row(const std::string &prop)
{
	for (const qv7042_prop &p : qv7042_props)
		if (prop == p.name)
			return &p;
	return nullptr;
}

// Unknown properties: a name in the node that no parse asked for and no other
// finding explains. One the module can read (known_properties) was cut off by
// something this parse did; any other is a warning, with the nearest name the
// module does read when it is close, or the property of a block field whose
// name was written instead.
void check_unknown(check_state &c)
{
	const std::vector<std::string> &known = known_properties();
	for (const node_prop &p : c.props) {
		if (c.asked.count(p.name) || c.explained.count(p.name) || is_standard_property(p.name))
			continue;
		if (std::find(known.begin(), known.end(), p.name) != known.end()) {
			add(c, { p.name, finding_severity::error, finding_kind::not_read,
				 "is in the node but this parse never read it",
				 "check the properties it depends on", {}, {} });
			continue;
		}
		size_t d;
		std::string near = nearest(p.name, known, &d);
		bool close = close_enough(p.name, d);
		// A block field's name used for its property is the likeliest slip.
		for (const field_desc &f : block_fields())
			if (f.property && p.name == f.name && p.name != f.property) {
				near = f.property;
				close = true;
			}
		add(c, { p.name, finding_severity::warning, finding_kind::unknown_property,
			 "is never read by the module" +
				 (close && !in_node(c, near)
					  ? ", and " + near + " is not in the node: its field keeps the default"
					  : std::string()),
			 close ? "did you mean " + near + "?" : "remove it, or check its name",
			 close ? std::vector<std::string>{ near } : std::vector<std::string>{},
			 close ? fields_of(near) : std::vector<std::string>{} });
	}
}
} // namespace check_detail

