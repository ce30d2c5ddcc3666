// Names in check: the nearest known name to a misspelt one, the block fields a
// property fills, its row in the module's catalogue, and the check of the
// properties the module never reads.
#include "binding_names.h"
#include "tools/block/block_fields.h"
#include "check_parts.h"
#include "tools/edit_distance.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace check_detail {
// The known name closest to name, compared in lower case and, when
// drop_vendor is set and the name has a vendor prefix, without it. Names
// further than limit are not told apart: *dist is then above limit.
std::string nearest(const std::string &raw, const std::vector<std::string> &known, size_t *dist,
		    bool drop_vendor, size_t limit)
{
	std::string name = lower_case(raw);
	if (drop_vendor && name.find(',') != std::string::npos)
		name = name.substr(name.find(',') + 1);
	std::string best;
	size_t bd = limit + 1;
	for (const std::string &k : known) {
		// The distance is at least the difference in length and the bag
		// distance: a name further by either is no closer.
		size_t gap = k.size() > name.size() ? k.size() - name.size() : name.size() - k.size();
		if (gap > bd || bag_distance(name, k) > bd)
			continue;
		size_t d = edit_distance(name, k, bd);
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
size_t suggestion_bound(const std::string &name)
{
	return std::max<size_t>(2, name.size() / 3);
}

bool close_enough(const std::string &name, size_t d)
{
	return d <= suggestion_bound(name);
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
// name was written instead. A name some binding defines is left alone unless
// it is itself a near miss of the module's names: then it is compared whole,
// vendor prefix and all, so that another vendor's short property
// ("snps,lpi_en") is not taken for a slip of the module's ("gpio_en").
// They are listed by name: a live tree keeps no order of properties, and the
// report on a node must not depend on how it was read.
void check_unknown(check_state &c)
{
	const std::vector<std::string> &known = known_properties();
	std::vector<node_prop> by_name = c.props;
	std::stable_sort(by_name.begin(), by_name.end(),
			 [](const node_prop &a, const node_prop &b) { return a.name < b.name; });
	for (const node_prop &p : by_name) {
		if (c.asked.count(p.name) || c.explained.count(p.name))
			continue;
		if (std::find(known.begin(), known.end(), p.name) != known.end()) {
			add(c, { p.name, finding_severity::error, finding_kind::not_read,
				 "is in the node but this parse never read it",
				 "check the properties it depends on", {}, {} });
			continue;
		}
		bool defined = binding_defines(p.name);
		size_t d;
		std::string near = nearest(p.name, known, &d, !defined, suggestion_bound(p.name));
		bool close = close_enough(p.name, d);
		// A block field's name used for its property is the likeliest slip.
		for (const field_desc &f : block_fields())
			if (f.property && p.name == f.name && p.name != f.property) {
				near = f.property;
				close = true;
			}
		if (defined && !close)
			continue;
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
