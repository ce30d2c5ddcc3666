// The page's tables of values: each cell of a field a <td> carrying the
// field's place and value (report_values.h), cells where B differs from A
// marked as changed.
#ifndef REPORT_TABLES_H
#define REPORT_TABLES_H

#include "report_values.h"

#include <string>
#include <vector>

// The value as the page prints it: a string as it is, anything else as JSON.
std::string value_text(const ordered_json &v);

// Whether A and B hold different values at r (false with one side).
bool value_changed(const report_view &v, const value_ref &r);

// The attributes of a chart's mark of side i: its place and value, and
// data-changed where A and B differ there.
std::string mark_attrs(const report_view &v, size_t side, const value_ref &r);

// <td …>text</td> for side i, marked changed where B differs; text escaped here.
std::string value_cell(const report_view &v, size_t side, const value_ref &r, const std::string &text);
// The same with the value's own text.
std::string value_cell(const report_view &v, size_t side, const value_ref &r);

// The records rows of the record array field, one line per record and side,
// one column per member (the places field.member, index {row}).
std::string record_table(const report_view &v, const std::string &caption, const std::string &field,
			 const std::vector<std::string> &members, const std::vector<unsigned> &rows);

// The records of field that hold anything on some side, in index order.
std::vector<unsigned> filled_records(const report_view &v, const std::string &field);

// A chart's section: its heading, and either the chart and its table side by
// side, or, with no rows, a sentence saying why there is nothing to draw.
std::string chart_section(const std::string &id, const std::string &heading, const std::string &svg,
			  const std::string &table, const std::string &empty_reason);

#endif
