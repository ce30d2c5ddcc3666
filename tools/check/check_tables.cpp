// The length of a string list read in rows, said once for fod_para_group and
// the shared parsers' tables, and the checks of those tables (rx_temp_para,
// rx_time_para, rx_mode_cfg_para): a list of the wrong length, a value that is
// not a number, a row the parser refuses.
#include "check_parts.h"
#include "tools/input/dt_util.h"

#include <algorithm>

namespace check_detail {
list_length measure_list(const parse_event &read, const char *row, int min_count)
{
	list_length m;
	const unsigned rows = read.asked, cols = read.per_row, limit = rows * cols;
	if (read.rc < min_count) {
		size_t n = dt_strings(read.value.data(), read.value.size()).size();
		if (n > limit) {
			m.fault = list_fault::too_many;
			m.head = "holds " + std::to_string(n) + " strings, more than " + std::to_string(limit) +
				 " (" + std::to_string(rows) + " " + row + "s of " + std::to_string(cols) + ")";
			m.fix = "list at most " + std::to_string(rows) + " " + row + "s";
		} else {
			m.fault = list_fault::not_strings;
			m.head = "cannot be read as a list of strings (reader result " +
				 std::to_string(read.rc) + ")";
		}
		return m;
	}
	m.count = (unsigned)read.rc;
	if (m.count % cols) {
		m.fault = list_fault::part_row;
		m.head = "holds " + std::to_string(m.count) + " strings, not a multiple of " +
			 std::to_string(cols);
	}
	return m;
}

// Shared tables: each adsp_wlc_parse_* call, by its own events (its list read
// and its number conversions). A list of the wrong length; then the first row
// the parser did not store while whole rows remained, with the value that was
// not a decimal number, or the row itself when the parser refused its values.
void check_shared_tables(check_state &c)
{
	for (size_t si = 0; si < c.obs.events.size(); si++) {
		const parse_event &s = c.obs.events[si];
		if (s.kind != event_kind::shared_parser)
			continue;
		const parse_event *list = nullptr;
		const parse_event *bad = nullptr;
		for (size_t i = si + 1; i < s.end; i++) {
			const parse_event &e = c.obs.events[i];
			if (e.kind == event_kind::read_count_strings && !list)
				list = &e;
			if (e.kind == event_kind::kstrtoint && e.rc != 0 && !bad)
				bad = &e;
		}
		if (!list || !list->found)
			continue;
		const std::string &prop = list->name;
		const unsigned cols = list->per_row;
		list_length len = measure_list(*list, "row", 0);
		if (len.fault == list_fault::too_many || len.fault == list_fault::not_strings) {
			bool many = len.fault == list_fault::too_many;
			add(c, { prop, finding_severity::error, finding_kind::list_length,
				 len.head + (many ? ": the table is not read at all and its records stay zero"
						  : ": its records stay zero"),
				 many ? len.fix
				      : "write it as decimal numbers in strings: " + prop +
						" = \"0\", \"400\", ...;",
				 {},
				 {} });
			continue;
		}
		unsigned count = len.count, full = count / cols;
		if (len.fault == list_fault::part_row)
			add(c, { prop, finding_severity::error, finding_kind::list_length,
				 len.head + ": the incomplete last row (" + std::to_string(count % cols) +
					 (count % cols > 1 ? " strings" : " string") + ") is dropped",
				 "write whole rows of " + std::to_string(cols) + " numbers", {}, {} });
		if (s.rc >= 0 && (unsigned)s.rc < full) {
			unsigned r = (unsigned)s.rc;
			std::vector<std::string> all = dt_strings(list->value.data(), list->value.size());
			std::vector<std::string> row(all.begin() + std::min<size_t>(all.size(), r * cols),
						     all.begin() + std::min<size_t>(all.size(), (r + 1) * cols));
			for (std::string &x : row)
				x = in_quotes(x);
			std::string lost = full - r > 1 ? "rows " + std::to_string(r) + " to " +
								  std::to_string(full - 1) +
								  " are dropped and their records stay zero"
							: "row " + std::to_string(r) +
								  " is dropped and its record stays zero";
			add(c, { prop, finding_severity::error, finding_kind::table_value,
				 bad ? "row " + std::to_string(r) + ": " + in_quotes(bad->text) +
					       " is not a decimal number; " + lost
				     : "row " + std::to_string(r) + " (" + join(row) +
					       ") is refused by the parser; " + lost,
				 bad ? "write every value as a decimal number"
				     : "check the row's values against the range of their fields",
				 {},
				 {} });
		}
	}
}
} // namespace check_detail
