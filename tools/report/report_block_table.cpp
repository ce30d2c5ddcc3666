// The block by step: one row per leaf, in block order under decode's headings.
#include "report_block_table.h"
#include "html_text.h"
#include "report_tables.h"

#include <cstdio>
#include <cstring>

namespace {
// A leaf belongs to the field whose half-open range holds its first byte: a field at offset 8 with
// size 4 takes leaves that start at 8 to 11, not at 12.
bool in_field(const block_leaf &l, const field_desc &f)
{
	return l.offset >= f.offset && l.offset < f.offset + f.size;
}

// Versions and byte runs are spelled out here, so bytes 0x0a 0xff read "10 255"; the other types
// keep leaf_text's form.
std::string decimal_text(const block_leaf &l, const unsigned char *b)
{
	char buf[32];
	switch (l.type) {
	case field_type::version:
		snprintf(buf, sizeof(buf), "%u", block_u32(b, l.offset));
		return buf;
	case field_type::bytes:
	case field_type::gap: {
		std::string s;
		for (unsigned i = 0; i < l.size; i++)
			s += (i ? " " : "") + std::to_string(b[l.offset + i]);
		return s;
	}
	default:
		return leaf_text(l, b);
	}
}

// The counterpart of decimal_text: here byte runs take leaf_text's form and the numbers are
// formatted. A u8 has its own case so that only its one byte is read.
std::string hex_text(const block_leaf &l, const unsigned char *b)
{
	char buf[32];
	switch (l.type) {
	case field_type::bytes:
	case field_type::gap:
		return leaf_text(l, b);
	case field_type::u8:
		snprintf(buf, sizeof(buf), "0x%x", b[l.offset]);
		return buf;
	default:
		snprintf(buf, sizeof(buf), "0x%x", block_u32(b, l.offset));
		return buf;
	}
}

// The gap test comes first because a leaf of padding can lie inside a field that names a property.
std::string property_of(const field_desc &f, const block_leaf &l)
{
	if (l.type == field_type::gap)
		return "(a gap: no step writes it)";
	if (f.property)
		return f.property;
	if (f.type == field_type::records && f.labels)
		return l.label; // an RX FOD set, named by the set's property
	return "(no property fills it)";
}

// Compares bytes, not where they came from: a property that sets exactly the default value still
// shows as default.
bool holds_default(const block_leaf &l, const report_side &s)
{
	return memcmp(s.block.data() + l.offset, default_block().data() + l.offset, l.size) == 0;
}
} // namespace

// Row ids and the links from field_anchor both come from here, so they match.
std::string leaf_anchor(const block_leaf &l)
{
	return "leaf-" + html_id(l.path);
}

std::string field_anchor(const std::string &field)
{
	std::string f = field;
	// A range is cut to its first index: "multi_tx_config[1..]" becomes "multi_tx_config[1]".
	size_t cut = f.find("..]");
	if (cut != std::string::npos)
		f = f.substr(0, cut) + "]";
	// The first match in leaf order wins. Asking for "." or "[" after the name keeps a field from
	// matching a longer name that merely starts with it.
	for (const block_leaf &l : block_leaves())
		if (l.path == f || l.path.rfind(f + ".", 0) == 0 || l.path.rfind(f + "[", 0) == 0)
			return leaf_anchor(l);
	return "";
}

std::string block_table(const report_view &v)
{
	size_t n = v.sides.size();
	std::string t = "<table class=\"block\">\n<caption>qv7042_adsp_config, " +
			std::to_string(v.sides[0]->block.size()) + " bytes</caption>\n<thead><tr><th>offset</th><th>field</th>";
	for (size_t s = 0; s < n; s++) {
		std::string side = v.against() ? (s ? " (B)" : " (A)") : "";
		t += "<th>value" + side + "</th><th>hex" + side + "</th>";
	}
	t += "<th>property</th>";
	for (size_t s = 0; s < n; s++)
		t += std::string("<th>default?") + (v.against() ? (s ? " (B)" : " (A)") : "") + "</th>";
	t += "</tr></thead>\n";
	// Offset, field and property stand once; value, hex and default stand once per side. The group
	// heading thus spans 6 columns for one side and 9 for two.
	size_t columns = 3 + 3 * n;
	for (const field_desc &f : block_fields()) {
		if (f.group)
			t += "<tbody><tr class=\"group\"><th colspan=\"" + std::to_string(columns) + "\">" +
			     html_escape(f.group) + "</th></tr></tbody>\n";
		t += "<tbody>\n";
		for (const block_leaf &l : block_leaves()) {
			if (!in_field(l, f))
				continue;
			value_ref r = leaf_ref(l);
			// against() is tested first, since sides[1] is there to read only in a comparison.
			bool changed = v.against() && memcmp(v.sides[0]->block.data() + l.offset,
							     v.sides[1]->block.data() + l.offset, l.size) != 0;
			t += "<tr id=\"" + leaf_anchor(l) + "\"" + (changed ? " class=\"changed\"" : "") + "><td>" +
			     std::to_string(l.offset) + "</td><th scope=\"row\"><code>" + html_escape(l.path) +
			     "</code></th>";
			for (size_t s = 0; s < n; s++) {
				const unsigned char *b = v.sides[s]->block.data();
				// A leaf without a field reference gets plain cells, escaped here.
				if (r.field.empty())
					t += "<td>" + html_escape(decimal_text(l, b)) + "</td><td>" +
					     html_escape(hex_text(l, b)) + "</td>";
				else
					t += value_cell(v, s, r, decimal_text(l, b)) + value_cell(v, s, r, hex_text(l, b));
			}
			t += "<td>" + html_escape(property_of(f, l)) + "</td>";
			for (size_t s = 0; s < n; s++)
				t += holds_default(l, *v.sides[s]) ? "<td class=\"default\">default</td>"
								   : "<td class=\"set\">set</td>";
			t += "</tr>\n";
		}
		t += "</tbody>\n";
	}
	return t + "</table>\n";
}
