// The checks of fod_para_group, the list of TX groups: a version and one RX FOD
// set name per column in each group. Read off the list's own events: each
// string fetched, its number conversion and the error lines logged after it,
// and the set index each column word got in the block.
#include "tools/block/block_fields.h"
#include "check_parts.h"

#include <cerrno>
#include <cstdio>
#include <map>

namespace check_detail {
namespace {
// A string of the list as the module fetched it, with what followed.
struct string_seen {
	unsigned k;
	std::string text;
	const parse_event *conv = nullptr; // its kstrtoint
	std::vector<std::string> logs;     // error lines logged after it
};

// What the group checks share about the list.
struct group_list {
	std::string prop;  // its name
	std::string field; // the block's array of groups
	unsigned cols;     // strings per group
	unsigned count;    // strings counted by the reader
	unsigned groups;   // the groups begun, the last perhaps partial
};

// The lowest version the ADSP takes, in the hex the list is written in.
std::string first_accepted_version(bool with_0x)
{
	char v[32];
	snprintf(v, sizeof(v), with_0x ? "0x%x" : "%x", QV7042_TX_VERSION_REJECT_MAX + 1);
	return v;
}

// The list's length: an unreadable list loses every group, a partial last
// group keeps zero words for the columns it lacks. False when nothing of the
// list was read.
bool check_group_count(check_state &c, const parse_event &list, group_list *g)
{
	list_length len = measure_list(list, "group", 1);
	if (len.fault == list_fault::too_many) {
		add(c, { g->prop, finding_severity::error, finding_kind::list_length,
			 len.head + ": the reader refuses the whole list and every group stays zero",
			 len.fix, {}, {} });
		return false;
	}
	if (len.fault == list_fault::not_strings) {
		add(c, { g->prop, finding_severity::error, finding_kind::list_length,
			 len.head + ": every group stays zero",
			 "write it as strings: " + g->prop + " = \"" + first_accepted_version(false) +
				 "\", \"" + g_qv7042_rx_fod_summary[0] + "\", ...;",
			 {}, {} });
		return false;
	}
	g->count = len.count;
	g->groups = (g->count + g->cols - 1) / g->cols;
	if (len.fault == list_fault::part_row) {
		unsigned n = g->count / g->cols, has = g->count % g->cols;
		add(c, { g->prop, finding_severity::error, finding_kind::list_length,
			 len.head + ": group " + std::to_string(n) + " has only " + std::to_string(has) +
				 " of its " + std::to_string(g->cols) +
				 " strings; the columns it lacks stay 0, which selects set 0 (" +
				 g_qv7042_rx_fod_summary[0] + "), and the module logs no summary for it",
			 "complete group " + std::to_string(n) + " with a version and " +
				 count_word(QV7042_FOD_COLUMN_COUNT) + " set names, or remove it",
			 {},
			 { g->field + "[" + std::to_string(n) + "]" } });
	}
	return true;
}

// The strings fetched after the list's count, up to the first event that is
// not the list's; a string that cannot be fetched ends the list (a finding).
std::vector<string_seen> strings_seen(check_state &c, size_t list_at, const std::string &prop,
				      bool *fetch_failed)
{
	std::vector<string_seen> strings;
	*fetch_failed = false;
	for (size_t i = list_at + 1; i < c.obs.events.size(); i++) {
		const parse_event &e = c.obs.events[i];
		if (e.kind == event_kind::read_string_index && e.name == prop && e.rc != 0) {
			add(c, { prop, finding_severity::error, finding_kind::list_length,
				 "string " + std::to_string(e.asked) + " cannot be fetched (reader result " +
					 std::to_string(e.rc) + "): the module stops reading the list there",
				 "write every entry as a terminated string", {}, {} });
			*fetch_failed = true;
			break;
		}
		if (e.kind == event_kind::read_string_index && e.name == prop)
			strings.push_back({ e.asked, e.text, nullptr, {} });
		else if (e.kind == event_kind::kstrtoint && !strings.empty())
			strings.back().conv = &e;
		else if (e.kind == event_kind::log && !strings.empty()) {
			// Error lines only: the info lines are the list's summary.
			if (e.text.compare(0, 3, "<3>") == 0)
				strings.back().logs.push_back(e.text);
		}
		else if (e.kind != event_kind::log)
			break;
	}
	return strings;
}

// A version the module stopped at: beyond int, not hex, or refused by its
// value; every group from it on stays zero.
void check_version(check_state &c, const group_list &g, const string_seen &s)
{
	unsigned a = s.k / g.cols;
	std::string where = "group " + std::to_string(a) + " (string " + std::to_string(s.k) + ")";
	unsigned lost = g.groups - a;
	std::string loss = "the module stops reading " + g.prop + " there: " +
			   (lost > 1 ? "groups " + std::to_string(a) + " to " + std::to_string(g.groups - 1) +
					       " (" + std::to_string(lost) + " groups) stay zero"
				     : "group " + std::to_string(a) + " stays zero");
	finding f{ g.prop, finding_severity::error, finding_kind::tx_version, "", "", {}, {} };
	f.fields.push_back(g.field + "[" + std::to_string(a) + "..]");
	if (s.conv && s.conv->rc == -ERANGE) {
		f.message = "version " + in_quotes(s.text) + " of " + where +
			    " lies beyond the signed 32-bit range; " + loss + ", with no log line";
		f.fix = "write a version of at most 0x7fffffff";
	} else if (s.conv && s.conv->rc != 0) {
		f.message = "version " + in_quotes(s.text) + " of " + where +
			    " is not a hexadecimal number; " + loss + ", with no log line";
		f.fix = "write the version in hex, e.g. \"" + first_accepted_version(false) + "\" or \"" +
			first_accepted_version(true) + "\"";
	} else {
		char v[32];
		snprintf(v, sizeof(v), "0x%llx", (unsigned long long)(uint32_t)(s.conv ? s.conv->out : 0));
		f.message = "version " + in_quotes(s.text) + " (" + v + ") of " + where + " is refused" +
			    (s.logs.empty() ? "" : " (log: " + join(s.logs, "; ") + ")") + "; " + loss;
		char lim[32];
		snprintf(lim, sizeof(lim), "0x%x", QV7042_TX_VERSION_REJECT_MAX);
		f.fix = std::string("use a version above ") + lim + ", or remove the group";
	}
	add(c, f);
}

// A set name: one that matched nothing (the module logged it), one that matched
// only as a beginning or the empty one, a set of another voltage pair than its
// column's. A set chosen whose data was not read is noted in unread_sets.
void check_set_name(check_state &c, const group_list &g, const string_seen &s,
		    std::map<std::string, std::vector<std::string>> &unread_sets)
{
	unsigned a = s.k / g.cols, col = s.k % g.cols;
	std::string where = "group " + std::to_string(a) + " (string " + std::to_string(s.k) + ")";
	std::string column = g.field + "[" + std::to_string(a) + "].rx_fod[" + std::to_string(col - 1) + "]";
	const block_leaf *leaf = leaf_at(column);
	std::string col_name = leaf ? leaf->label : column;
	std::vector<std::string> names(g_qv7042_rx_fod_summary, g_qv7042_rx_fod_summary + RX_FOD_END);
	if (!s.logs.empty()) {
		size_t d;
		std::string near = nearest(s.text, names, &d);
		add(c, { g.prop, finding_severity::error, finding_kind::set_name,
			 "set name " + in_quotes(s.text) + " of " + where + ", column " + col_name +
				 ", matches no set (log: " + join(s.logs, "; ") +
				 "): the word stays 0, which the ADSP reads as set 0 (" + names[0] + ")",
			 "write the full name of a set" +
				 (close_enough(s.text, d) ? ", e.g. " + in_quotes(near) : std::string()),
			 {},
			 { column } });
		return;
	}
	uint32_t idx = leaf ? block_u32(c.obs.block.data(), leaf->offset) : 0;
	const char *set = rx_fod_set_name(idx);
	if (!set)
		return;
	if (s.text != set) {
		std::vector<std::string> also;
		for (const std::string &n : names)
			if (!s.text.empty() && n != set && n.compare(0, s.text.size(), s.text) == 0)
				also.push_back(n);
		add(c, { g.prop, finding_severity::warning, finding_kind::set_name,
			 (s.text.empty() ? "the empty set name" : "set name " + in_quotes(s.text)) + " of " +
				 where + ", column " + col_name +
				 (s.text.empty() ? " matches every name and"
						 : " matches only as the beginning of a name:") +
				 " resolves to set " + std::to_string(idx) + " (" + set + ")" +
				 (also.empty() ? "" : "; it also begins " + join(also)),
			 "write the full name " + in_quotes(set) + (also.empty() ? "" : " or the one meant"),
			 {},
			 { column } });
	}
	// Set names and columns both carry their voltage pair: rx_fod_9v_5v_*
	// belongs in SC_RX_FOD_9V_5V.
	std::string pair_prefix = std::string("rx_fod_") + qv7042_fod_columns[col - 1].pair + "_";
	if (std::string(set).compare(0, pair_prefix.size(), pair_prefix) != 0)
		add(c, { g.prop, finding_severity::warning, finding_kind::set_pair,
			 "set " + std::string(set) + " of " + where + " stands in column " + col_name +
				 ", but it is a set of another voltage pair",
			 "select a set whose name begins with " + pair_prefix, {}, { column } });
	// A set cut off by an earlier one already has its own finding.
	if (!set_was_read(c, set) && !c.explained.count(set))
		unread_sets[set].push_back(where + " " + col_name);
}

// Sets chosen by some group whose data was not read: one finding per set, with
// every place that chose it.
void check_unread_sets(check_state &c, const group_list &g,
		       const std::map<std::string, std::vector<std::string>> &unread_sets)
{
	for (const auto &[set, uses] : unread_sets) {
		const parse_event *e = first_read(c, set, event_kind::read_u8_array);
		std::string why = e ? why_unread(*e) : "is not reached, since a set before it is not read";
		const qv7042_prop *row = catalogue_row(set);
		add(c, { g.prop, finding_severity::error, finding_kind::set_not_read,
			 join(uses) + " select" + (uses.size() > 1 ? "" : "s") + " " + set +
				 ", but that set was not read (it " + why +
				 "): the ADSP gets an all-zero entry for it",
			 "add " + set + " with its " + (row ? std::to_string(row->size) + " " : "") +
				 "bytes, or select a set the node has",
			 { set },
			 fields_of(set) });
	}
}
} // namespace

// The groups: the list's length, then each string in turn (a version where a
// group begins, a set name in each column), then the sets chosen but not read.
void check_groups(check_state &c)
{
	size_t gi = 0;
	while (gi < c.obs.events.size() && !(c.obs.events[gi].kind == event_kind::read_count_strings &&
					   c.obs.events[gi].tag == QV7042_LOG_TAG_TEXT))
		gi++;
	if (gi == c.obs.events.size())
		return;
	const parse_event &list = c.obs.events[gi];
	if (!list.found)
		return;
	const qv7042_prop *row = catalogue_row(list.name);
	group_list g{ list.name, row ? row->field : list.name, list.per_row, 0, 0 };
	if (!check_group_count(c, list, &g))
		return;

	bool fetch_failed;
	std::vector<string_seen> strings = strings_seen(c, gi, g.prop, &fetch_failed);
	std::map<std::string, std::vector<std::string>> unread_sets; // set -> where chosen
	for (const string_seen &s : strings) {
		if (s.k % g.cols != 0)
			check_set_name(c, g, s, unread_sets);
		else if (!fetch_failed && s.k + 1 < g.count && &s == &strings.back())
			check_version(c, g, s); // the list ended at it
	}
	check_unread_sets(c, g, unread_sets);
}
} // namespace check_detail
