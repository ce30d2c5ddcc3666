// Value cells and record tables, shared by every chart's table and the
// FOD groups.
#include "report_tables.h"
#include "html_text.h"

// Builds HTML strings whose attributes and change marks come from looking one place up in each
// side's JSON. filled_records picks the row numbers that record_table turns into cells through
// value_cell, and chart_section wraps the finished table with its chart. Nothing is kept between
// calls.
std::string value_text(const ordered_json &v)
{
	if (v.is_string())
		return v.get<std::string>();
	return v.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

bool value_changed(const report_view &v, const value_ref &r)
{
	// against() is tested first because sides[1] exists only with two inputs. A place missing on
	// one side reads as null, so it differs from a 0 on the other; missing on both counts as
	// equal.
	return v.against() && json_at(v.sides[0]->json, r) != json_at(v.sides[1]->json, r);
}

std::string mark_attrs(const report_view &v, size_t side, const value_ref &r)
{
	return data_attrs(*v.sides[side], r, v.side_name(side)) + (value_changed(v, r) ? " data-changed=\"\"" : "");
}

std::string value_cell(const report_view &v, size_t side, const value_ref &r, const std::string &text)
{
	bool changed = value_changed(v, r);
	return std::string("<td") + (changed ? " class=\"changed\" title=\"A and B differ\"" : "") +
	       data_attrs(*v.sides[side], r, v.side_name(side)) + ">" + html_escape(text) + "</td>";
}

std::string value_cell(const report_view &v, size_t side, const value_ref &r)
{
	return value_cell(v, side, r, value_text(json_at(v.sides[side]->json, r)));
}

std::string record_table(const report_view &v, const std::string &caption, const std::string &field,
			 const std::vector<std::string> &members, const std::vector<unsigned> &rows)
{
	std::string t = "<table class=\"values\">\n<caption>" + html_escape(caption) + "</caption>\n<tr><th>" +
			html_escape(field) + "</th>" + (v.against() ? "<th>side</th>" : "");
	for (const std::string &m : members)
		t += "<th>" + html_escape(m) + "</th>";
	t += "</tr>\n";
	for (unsigned i : rows)
		for (size_t s = 0; s < v.sides.size(); s++) {
			t += "<tr><th>[" + std::to_string(i) + "]</th>";
			if (v.against())
				t += std::string("<th>") + (s ? "B" : "A") + "</th>";
			// For field temp_para, member iout_max and row 2, the cell's place is
			// temp_para.iout_max with index {2}.
			for (const std::string &m : members)
				t += value_cell(v, s, { field + "." + m, { i } });
			t += "</tr>\n";
		}
	return t + "</table>\n";
}

std::vector<unsigned> filled_records(const report_view &v, const std::string &field)
{
	std::vector<unsigned> rows;
	const ordered_json &first = v.sides[0]->json[field];
	for (unsigned i = 0; i < first.size(); i++)
		for (const report_side *s : v.sides)
			if (!record_empty(s->json, field, i)) {
				rows.push_back(i);
				// One side with a nonzero value is enough; stopping here keeps a record filled on
				// both sides from being listed twice.
				break;
			}
	return rows;
}

std::string chart_section(const std::string &id, const std::string &heading, const std::string &svg,
			  const std::string &table, const std::string &empty_reason)
{
	std::string s = "<section class=\"chart-section\" id=\"" + id + "\">\n<h3>" + html_escape(heading) +
			"</h3>\n";
	// A non-empty reason decides the outcome, and svg and table are then ignored. Otherwise both
	// go in as finished markup, unescaped.
	if (!empty_reason.empty())
		return s + "<p class=\"no-rows\">" + html_escape(empty_reason) + "</p>\n</section>\n";
	return s + "<div class=\"chart-pair\">\n<figure>" + svg + "</figure>\n<div class=\"table-wrap\">" +
	       table + "</div>\n</div>\n</section>\n";
}
