// The checks. Each one relates what the parse asked for (the reader calls and
// their requested lengths), what it found (the property as it is in the node),
// what it said (its log lines) and what it stored (the block). Properties the
// parse never reached are explained by parsing again with the failing read made
// to succeed and watching what it reads then.
#include "check.h"
#include "block_fields.h"
#include "observe.h"
#include "standard_props.h"
#include "tool_error.h"

#include "../qv7042_adsp/qv7042_props.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

extern "C" {
#include <libfdt.h>
}

namespace {
// Tells the module's own string list from the lists that the shared parser reads: check_groups
// looks for the first count call with this tag.
const char module_tag[] = QV7042_LOG_TAG_TEXT;

struct node_prop {
	std::string name;
	std::vector<unsigned char> value;
};

// Copies the names and values out in tree order, so the result does not depend on the blob
// afterwards. A property without a value is kept, with an empty vector.
std::vector<node_prop> node_properties(const dt_blob &blob, int node)
{
	std::vector<node_prop> out;
	const void *fdt = blob.data.data();
	int off;
	fdt_for_each_property_offset(off, fdt, node)
	{
		int len = 0;
		const char *name = nullptr;
		const void *v = fdt_getprop_by_offset(fdt, off, &name, &len);
		if (!v || !name)
			continue;
		out.push_back({ name, std::vector<unsigned char>((const unsigned char *)v,
								  (const unsigned char *)v + len) });
	}
	return out;
}

// Log lines, number conversions and shared-parser spans are events too, but they do not ask the
// node for a property.
bool is_read(const parse_event &e)
{
	return e.kind == event_kind::read_u32 || e.kind == event_kind::read_u8_array ||
	       e.kind == event_kind::read_count_strings || e.kind == event_kind::read_string_index;
}

std::set<std::string> names_asked(const observed_parse &o)
{
	std::set<std::string> s;
	for (const parse_event &e : o.events)
		if (is_read(e))
			s.insert(e.name);
	return s;
}

std::string in_quotes(const std::string &s)
{
	return "\"" + s + "\"";
}

std::string join(const std::vector<std::string> &v, const char *sep = ", ")
{
	std::string s;
	for (const std::string &x : v)
		s += (s.empty() ? "" : sep) + x;
	return s;
}

// Covers from up to but not including to, cut at the end of v, so a caller may pass a length
// larger than the value.
std::string hex_bytes(const std::vector<unsigned char> &v, size_t from, size_t to)
{
	std::string s;
	char b[4];
	for (size_t i = from; i < to && i < v.size(); i++) {
		snprintf(b, sizeof(b), "%02x", v[i]);
		s += (s.empty() ? "" : " ") + std::string(b);
	}
	return s;
}

// The strings of a string-list value (the last one may be unterminated).
std::vector<std::string> split_strings(const std::vector<unsigned char> &v)
{
	std::vector<std::string> out;
	std::string cur;
	for (unsigned char c : v) {
		// Each terminator closes a string, even an empty one, so positions match the list: the
		// bytes of "a", "" and "b" give three entries.
		if (c == 0) {
			out.push_back(cur);
			cur.clear();
		} else {
			cur += (char)c;
		}
	}
	if (!cur.empty())
		out.push_back(cur);
	return out;
}

bool looks_like_text(const std::vector<unsigned char> &v)
{
	// Asks for a final terminator, a first character and nothing unprintable between. A cell
	// holding 5 is 00 00 00 05 and fails at its last byte. The answer only shapes the wording of a
	// fix.
	if (v.empty() || v.back() != 0 || v.size() < 2)
		return false;
	for (size_t i = 0; i + 1 < v.size(); i++)
		if (v[i] != 0 && (v[i] < 0x20 || v[i] > 0x7e))
			return false;
	return v[0] != 0;
}

// Block fields a property fills, by the field table.
std::vector<std::string> fields_of(const std::string &prop)
{
	// A property can be tied to a field in two ways: by the field's property entry, or, for
	// labelled records, by being the label of one record. A set name therefore gives a path such
	// as rx_fod_data_config[3].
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
	// The map is built once and points into the static leaf table, which outlives it. A path that
	// is not there gives null.
	static const std::map<std::string, const block_leaf *> by_path = [] {
		std::map<std::string, const block_leaf *> m;
		for (const block_leaf &l : block_leaves())
			m[l.path] = &l;
		return m;
	}();
	auto it = by_path.find(path);
	return it == by_path.end() ? nullptr : it->second;
}

std::string lower_case(std::string s)
{
	// tolower is undefined for negative values other than EOF, and a plain char may be negative,
	// hence the cast.
	for (char &c : s)
		c = (char)tolower((unsigned char)c);
	return s;
}

// The known name closest to name, compared in lower case and, for a name with
// a vendor prefix, without it.
std::string nearest(const std::string &raw, const std::vector<std::string> &known, size_t *dist)
{
	std::string name = lower_case(raw);
	if (name.find(',') != std::string::npos)
		name = name.substr(name.find(',') + 1);
	std::string best;
	// With no known names the distance stays at this maximum, which close_enough turns down, so an
	// empty best is not offered as a suggestion.
	size_t bd = SIZE_MAX;
	for (const std::string &k : known) {
		size_t d = edit_distance(name, k);
		auto prefix = [&](const std::string &x) {
			size_t i = 0;
			while (i < x.size() && i < name.size() && x[i] == name[i])
				i++;
			return i;
		};
		// At equal distance the name that shares the longer beginning wins; if that is equal too,
		// the one listed first stays.
		if (d < bd || (d == bd && prefix(k) > prefix(best))) {
			bd = d;
			best = k;
		}
	}
	*dist = bd;
	return best;
}

// Allows two edits for names of up to 8 characters and a third of the length beyond that: 9
// characters allow 3, 13 allow 4.
bool close_enough(const std::string &name, size_t d)
{
	return d <= std::max<size_t>(2, name.size() / 3);
}

// Names the parse asks for once the seed byte-array reads succeed, and every
// read that then fails in turn: each is given bytes of the length asked for,
// and the parse is run again until it asks for nothing new.
std::vector<std::string> reachable_names(const dt_blob &blob, int node,
					 std::vector<std::pair<std::string, uint32_t>> todo,
					 const std::set<std::string> &before)
{
	// All changes go into a copy, so the caller's tree keeps its real contents for the other
	// checks.
	dt_blob cur = blob;
	// Every name that was given bytes or is queued for them. It keeps a name from being queued by
	// a later run, so the loop ends once no new read fails; the 64 rounds are a second bound.
	std::set<std::string> fixed;
	std::vector<std::string> asked; // in the order of the last run
	for (int round = 0; round < 64 && !todo.empty(); round++) {
		for (const auto &[name, n] : todo) {
			// Zeros are enough, since only the length has to satisfy the read. The same node
			// offset is used on every changed tree, so with_property must leave it valid.
			cur = with_property(cur, node, name, std::vector<unsigned char>(n, 0));
			fixed.insert(name);
		}
		todo.clear();
		observed_parse o = observe_parse(cur, node);
		// Only the last run counts: it is the one in which the most reads were made to succeed.
		asked.clear();
		for (const parse_event &e : o.events) {
			if (!is_read(e))
				continue;
			if (std::find(asked.begin(), asked.end(), e.name) == asked.end())
				asked.push_back(e.name);
			// A read that had already been asked for in the original parse is left failing unless
			// it was a seed. That way the names found can be put down to the seeds alone.
			if (e.kind == event_kind::read_u8_array && e.rc != 0 && !before.count(e.name) &&
			    !fixed.count(e.name)) {
				todo.push_back({ e.name, e.arg });
				fixed.insert(e.name);
			}
		}
	}
	std::vector<std::string> out;
	for (const std::string &n : asked)
		if (!before.count(n))
			out.push_back(n);
	return out;
}

// Every property name the module can read: found by running it on a node with
// no properties, then again with each byte array that stopped it given.
const std::vector<std::string> &known_properties()
{
	// Takes several parses, so it is done once and kept. The names pass through a set and come out
	// sorted, which also settles the last tie in nearest.
	static const std::vector<std::string> known = [] {
		int node;
		dt_blob empty = empty_node_tree(&node);
		observed_parse o = observe_parse(empty, node);
		std::set<std::string> asked = names_asked(o);
		// All failing byte arrays of the empty node are seeded together, because the aim here is
		// the full list of names and not which read blocks which.
		std::vector<std::pair<std::string, uint32_t>> seeds;
		for (const parse_event &e : o.events)
			if (e.kind == event_kind::read_u8_array && e.rc != 0)
				seeds.push_back({ e.name, e.arg });
		for (const std::string &n : reachable_names(empty, node, seeds, asked))
			asked.insert(n);
		return std::vector<std::string>(asked.begin(), asked.end());
	}();
	return known;
}

// The result is a clause without a subject, to be put after a property name, "it" or "which". A
// missing property has to be told first, since its value is empty as well. A short one reads "has
// 20 bytes where 30 are read".
std::string why_unread(const parse_event &e)
{
	if (!e.found)
		return "is missing";
	if (e.value.empty())
		return "is empty";
	return "has " + std::to_string(e.value.size()) + (e.value.size() == 1 ? " byte" : " bytes") +
	       " where " + std::to_string(e.arg) + " are read";
}

// What one check works on, and the findings so far.
struct check_state {
	// Held by reference, so the blob must outlive the state.
	const dt_blob &blob;
	int node;
	observed_parse obs;
	std::vector<node_prop> props;
	std::set<std::string> asked;
	std::set<std::string> explained; // present, not read, and a finding says why
	std::vector<finding> out;
};

bool in_node(const check_state &c, const std::string &n)
{
	return std::any_of(c.props.begin(), c.props.end(),
			   [&](const node_prop &p) { return p.name == n; });
}

// A finding without fields gets those its property fills, so leaving them empty asks for this
// lookup. A caller that means other fields must name them.
void add(check_state &c, finding f)
{
	if (f.fields.empty())
		f.fields = fields_of(f.property);
	c.out.push_back(std::move(f));
}

// The pointer goes into the event list, so it holds only while that list is unchanged. Null means
// that no such read was made.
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

void check_lengths(check_state &c)
{
	// A property may turn up in several events; the first one that found it is judged, and the
	// later ones would only repeat the finding.
	std::set<std::string> seen;
	for (const parse_event &e : c.obs.events) {
		if (!e.found || !seen.insert(e.name).second)
			continue;
		size_t len = e.value.size();
		// Too short and too long have different effects, so e.out is worded as the default in one
		// case and as the first cell in the other. A value of 10 bytes is reported as 2 cells and
		// 2 bytes.
		if (e.kind == event_kind::read_u32 && len != 4) {
			finding f{ e.name, "error", "length", "", "", {}, {} };
			if (len < 4) {
				f.message = "has " + std::to_string(len) +
					    " bytes, less than one 32-bit cell: the module ignores it "
					    "and uses the default " +
					    std::to_string(e.out);
			} else {
				f.message = "has " + std::to_string(len / 4) +
					    (len % 4 ? " cells and " + std::to_string(len % 4) + " bytes"
						     : std::string(" cells")) +
					    ": the module reads only the first cell, " +
					    std::to_string(e.out) + ", and drops the rest";
			}
			f.fix = looks_like_text(e.value)
					? "it is written as a string; write one number in a cell: " +
						  e.name + " = <value>;"
					: "write exactly one 32-bit cell: " + e.name + " = <value>;";
			// For a byte array the right length is the one the module asked for, taken from the
			// event and not from a table here.
			add(c, f);
		} else if (e.kind == event_kind::read_u8_array && len != e.arg) {
			finding f{ e.name, "error", "length", "", "", {}, {} };
			std::string want = std::to_string(e.arg) + " bytes";
			if (len < e.arg) {
				f.message = (len == 0 ? std::string("is empty")
						      : "has " + std::to_string(len) + " bytes") +
					    ", the module reads " + want +
					    ": the read fails and the field keeps its zeros";
				f.fix = "write all " + want + ": " + e.name + " = [" +
					hex_bytes(e.value, 0, len) + (len ? " " : "") + "..];";
			} else {
				f.message = "has " + std::to_string(len) + " bytes, the module reads " +
					    want + ": only the first " + std::to_string(e.arg) + " (" +
					    hex_bytes(e.value, 0, e.arg) + ") are used, the other " +
					    std::to_string(len - e.arg) + " are dropped";
				f.fix = "write exactly " + want + ": " + e.name + " = [..];";
				// Recognises bytes written as cells: four times the length, with the three high
				// bytes of each cell zero. For a 2-byte read, 00 00 00 01 00 00 00 02 passes and
				// the fix suggests [01 02]. The length test comes first and keeps the indexes in
				// range.
				bool cells = len == 4 * (size_t)e.arg;
				for (size_t i = 0; cells && i < len; i += 4)
					cells = e.value[i] == 0 && e.value[i + 1] == 0 && e.value[i + 2] == 0;
				if (cells) {
					std::vector<unsigned char> low;
					for (size_t i = 3; i < len; i += 4)
						low.push_back(e.value[i]);
					f.fix = "it is written as 32-bit cells <..>; write bytes instead: " +
						e.name + " = [" + hex_bytes(low, 0, low.size()) + "];";
				}
			}
			add(c, f);
		}
	}
}

// Finds what one failed read hides: the parse is repeated with that read made to succeed, and the
// names that are asked for only then are compared with the node.
void check_chains(check_state &c)
{
	for (const parse_event &e : c.obs.events) {
		if (e.kind != event_kind::read_u8_array || e.rc == 0)
			continue;
		// Only this read is seeded, so each finding blames one property. c.asked holds back the
		// names that the real parse reached anyway.
		std::vector<std::string> later =
			reachable_names(c.blob, c.node, { { e.name, e.arg } }, c.asked);
		std::vector<std::string> cut;
		for (const std::string &n : later)
			if (in_node(c, n))
				cut.push_back(n);
		// A failed read that hides nothing present in the node is no finding here; a wrong length
		// has been reported by check_lengths.
		if (cut.empty())
			continue;
		// In the order the module would read them.
		std::vector<std::string> fields;
		for (const std::string &n : cut)
			for (const std::string &f : fields_of(n))
				fields.push_back(f);
		finding f{ e.name,
			   "error",
			   "chain",
			   why_unread(e) + ", and the module reads " + join(cut) +
				   " only after it: " + (cut.size() > 1 ? "they are" : "it is") +
				   " in the node but never read, and " +
				   (fields.size() > 1 ? "their fields stay" : "its field stays") + " zero",
			   e.found ? "give " + e.name + " exactly " + std::to_string(e.arg) + " bytes"
				   : "add " + e.name + " (" + std::to_string(e.arg) +
					     " bytes), or drop the properties that depend on it",
			   cut,
			   fields };
		// The fields of the blocking property itself go before those of the properties it cut off.
		for (const std::string &n : fields_of(e.name))
			f.fields.insert(f.fields.begin(), n);
		add(c, f);
		for (const std::string &n : cut) {
			// Tells check_groups and check_unknown that this property already has its reason, so
			// neither reports it again.
			c.explained.insert(n);
			add(c, { n, "error", "not_read",
			      "is never read: the module reads it only after " + e.name + ", which " +
				      why_unread(e),
			      "fix " + e.name + " first", { e.name }, {} });
		}
	}
}

void check_groups(check_state &c)
{
	// Finds the module's own list. Without such a call, or with the property missing from the
	// node, there is nothing to judge.
	size_t gi = 0;
	while (gi < c.obs.events.size() && !(c.obs.events[gi].kind == event_kind::read_count_strings &&
					   c.obs.events[gi].tag == module_tag))
		gi++;
	if (gi == c.obs.events.size())
		return;
	const parse_event &list = c.obs.events[gi];
	const std::string &prop = list.name;
	// In a count event arg is the number of groups that fit and arg2 the number of strings in
	// each, so their product is the longest list the reader takes.
	const unsigned cols = list.arg2, limit = list.arg * list.arg2;
	if (!list.found)
		return;
	// The reader's result does not say why it refused, so the strings are counted again here:
	// above the limit the list is too long, otherwise it is not a usable string list.
	if (list.rc < 1) {
		size_t n = split_strings(list.value).size();
		finding f{ prop, "error", "list_length", "", "", {}, {} };
		if (n > limit) {
			f.message = "holds " + std::to_string(n) + " strings, more than " +
				    std::to_string(limit) + " (" + std::to_string(list.arg) + " groups of " +
				    std::to_string(cols) + "): the reader refuses the whole list and " +
				    "every group stays zero";
			f.fix = "list at most " + std::to_string(list.arg) + " groups";
		} else {
			f.message = "cannot be read as a list of strings (reader result " +
				    std::to_string(list.rc) + "): every group stays zero";
			f.fix = "write it as strings: " + prop + " = \"8866\", \"rx_fod_5v_5v_common\", ...;";
		}
		add(c, f);
		return;
	}
	const unsigned count = (unsigned)list.rc;
	// Rounded up so that an incomplete last group counts: 13 strings in columns of 5 give (13 + 4)
	// / 5 = 3.
	const unsigned total_groups = (count + cols - 1) / cols;
	// With 13 strings of 5 columns, g is 2 and that group has 3 of its 5 strings. Counting from
	// zero, the whole groups before it are as many as its index.
	if (count % cols) {
		unsigned g = count / cols;
		add(c, { prop, "error", "list_length",
		      "holds " + std::to_string(count) + " strings, not a multiple of " +
			      std::to_string(cols) + ": group " + std::to_string(g) + " has only " +
			      std::to_string(count % cols) + " of its " + std::to_string(cols) +
			      " strings; the columns it lacks stay 0, which selects set 0 (" +
			      g_qv7042_rx_fod_summary[0] + "), and the module logs no summary for it",
		      "complete group " + std::to_string(g) +
			      " with a version and four set names, or remove it",
		      {},
		      { "multi_tx_config[" + std::to_string(g) + "]" } });
	}

	// The list's own events: each fetched string with its conversion and log lines.
	struct string_seen {
		// Position in the whole list, from which group and column are worked out.
		unsigned k;
		std::string text;
		// The conversion that followed the fetch, if there was one. It points into the event list.
		const parse_event *conv = nullptr;
		std::vector<std::string> logs;
	};
	std::vector<string_seen> strings;
	bool fetch_failed = false;
	// Replays the list in order. A fetch opens an entry, and the conversions and error lines after
	// it belong to that entry until the next fetch. The first event of another kind, or for
	// another property, ends the list.
	for (size_t i = gi + 1; i < c.obs.events.size(); i++) {
		const parse_event &e = c.obs.events[i];
		if (e.kind == event_kind::read_string_index && e.name == prop && e.rc != 0) {
			add(c, { prop, "error", "list_length",
			      "string " + std::to_string(e.arg) + " cannot be fetched (reader result " +
				      std::to_string(e.rc) + "): the module stops reading the list there",
			      "write every entry as a terminated string", {}, {} });
			// Remembers that the fetch stopped the parse, so the last string that did arrive is
			// not blamed for it below.
			fetch_failed = true;
			break;
		}
		if (e.kind == event_kind::read_string_index && e.name == prop)
			strings.push_back({ e.arg, e.text, nullptr, {} });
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

	std::map<std::string, std::vector<std::string>> unread_sets; // set -> where chosen
	for (const string_seen &s : strings) {
		// With 5 columns, string 7 is group 1, column 2. Column 0 is the version and the others
		// are set names.
		unsigned a = s.k / cols, col = s.k % cols;
		std::string where = "group " + std::to_string(a) + " (string " + std::to_string(s.k) + ")";
		// True for the last string fetched when the list goes on after it. The module stopped
		// there of its own accord, which for a version means that it was refused.
		bool ended = !fetch_failed && s.k + 1 < count && &s == &strings.back();
		if (col == 0) {
			if (!ended)
				continue;
			// The refused group is lost as well: with 4 groups and a refusal in group 1, groups 1
			// to 3 are lost, which is 3.
			unsigned lost = total_groups - a;
			std::string loss = "the module stops reading " + prop + " there: " +
					   (lost > 1 ? "groups " + std::to_string(a) + " to " +
							       std::to_string(total_groups - 1) + " (" +
							       std::to_string(lost) + " groups) stay zero"
						     : "group " + std::to_string(a) + " stays zero");
			finding f{ prop, "error", "tx_version", "", "", {}, {} };
			f.fields.push_back("multi_tx_config[" + std::to_string(a) + "..]");
			// The recorded conversion tells the causes apart: out of range, not a number, or
			// converted and then turned down by the module. The range case must be tested first,
			// since it is a failed conversion too.
			if (s.conv && s.conv->rc == -ERANGE) {
				f.message = "version " + in_quotes(s.text) + " of " + where +
					    " lies beyond the signed 32-bit range; " + loss +
					    ", with no log line";
				f.fix = "write a version of at most 0x7fffffff";
			} else if (s.conv && s.conv->rc != 0) {
				f.message = "version " + in_quotes(s.text) + " of " + where +
					    " is not a hexadecimal number; " + loss + ", with no log line";
				f.fix = "write the version in hex, e.g. \"8866\" or \"0x8866\"";
			} else {
				char v[32];
				snprintf(v, sizeof(v), "0x%llx",
					 (unsigned long long)(uint32_t)(s.conv ? s.conv->out : 0));
				f.message = "version " + in_quotes(s.text) + " (" + v + ") of " + where +
					    " is refused" +
					    (s.logs.empty() ? "" : " (log: " + join(s.logs, "; ") + ")") +
					    "; " + loss;
				char lim[32];
				snprintf(lim, sizeof(lim), "0x%x", QV7042_TX_VERSION_REJECT_MAX);
				f.fix = std::string("use a version above ") + lim +
					", or remove the group";
			}
			add(c, f);
			continue;
		}
		// Must match the path form that add_leaves builds. The version takes column 0, so set
		// names start one lower in rx_fod: string 7 of a list with 5 columns is
		// multi_tx_config[1].rx_fod[1], labelled SC_RX_FOD_9V_5V.
		std::string column = "multi_tx_config[" + std::to_string(a) + "].rx_fod[" +
				     std::to_string(col - 1) + "]";
		const block_leaf *leaf = leaf_at(column);
		std::string col_name = leaf ? leaf->label : column;
		std::vector<std::string> names(g_qv7042_rx_fod_summary,
					       g_qv7042_rx_fod_summary + RX_FOD_END);
		// An error line after a set name is the sign that no set matched. It has to be handled
		// before the block is read, because the word then holds 0, which is also the index of a
		// real set.
		if (!s.logs.empty()) {
			size_t d;
			std::string near = nearest(s.text, names, &d);
			add(c, { prop, "error", "set_name",
			      "set name " + in_quotes(s.text) + " of " + where + ", column " + col_name +
				      ", matches no set (log: " + join(s.logs, "; ") +
				      "): the word stays 0, which the ADSP reads as set 0 (" + names[0] + ")",
			      "write the full name of a set" +
				      (close_enough(s.text, d) ? ", e.g. " + in_quotes(near) : std::string()),
			      {},
			      { column } });
			continue;
		}
		// The choice is read back from the stored block and not worked out again, so the finding
		// shows what the module really selected.
		uint32_t idx = leaf ? block_u32(c.obs.block.data(), leaf->offset) : 0;
		const char *set = rx_fod_set_name(idx);
		if (!set)
			continue;
		// The text was accepted although it is not the full name, so it matched as a beginning.
		// Other names that begin the same way are collected to show that the choice was ambiguous.
		if (s.text != set) {
			std::vector<std::string> also;
			for (const std::string &n : names)
				if (!s.text.empty() && n != set && n.compare(0, s.text.size(), s.text) == 0)
					also.push_back(n);
			add(c, { prop, "warning", "set_name",
			      (s.text.empty() ? "the empty set name" : "set name " + in_quotes(s.text)) +
				      " of " + where + ", column " + col_name +
				      (s.text.empty() ? " matches every name and" : " matches only as the beginning of a name:") +
				      " resolves to set " +
				      std::to_string(idx) + " (" + set + ")" +
				      (also.empty() ? "" : "; it also begins " + join(also)),
			      "write the full name " + in_quotes(set) +
				      (also.empty() ? "" : " or the one meant"),
			      {},
			      { column } });
		}
		// Set names and columns both carry their voltage pair: rx_fod_9v_5v_*
		// belongs in SC_RX_FOD_9V_5V.
		std::string pair = qv7042_fod_columns[col - 1].pair;
		// Compares the seven characters of "rx_fod_", the pair and the underscore after it: for
		// 9v_5v that is 7 + 5 + 1 = 13, "rx_fod_9v_5v_". col - 1 skips the version column.
		if (std::string(set).compare(0, 7 + pair.size() + 1, "rx_fod_" + pair + "_") != 0)
			add(c, { prop, "warning", "set_pair",
			      "set " + std::string(set) + " of " + where + " stands in column " +
				      col_name + ", but it is a set of another voltage pair",
			      "select a set whose name begins with rx_fod_" + pair + "_", {}, { column } });
		// A set cut off by an earlier one already has its own finding.
		if (!set_was_read(c, set) && !c.explained.count(set))
			unread_sets[set].push_back(where + " " + col_name);
	}
	// One finding for each set, listing all the places that select it. Without a read event for
	// the set, the parse ended before it got there.
	for (const auto &[set, uses] : unread_sets) {
		const parse_event *e = first_read(c, set, event_kind::read_u8_array);
		std::string why = e ? why_unread(*e) : "is not reached, since a set before it is not read";
		add(c, { prop, "error", "set_not_read",
		      join(uses) + " select" + (uses.size() > 1 ? "" : "s") + " " + set +
			      ", but that set was not read (it " + why +
			      "): the ADSP gets an all-zero entry for it",
		      "add " + set + " with its 30 bytes, or select a set the node has",
		      { set },
		      fields_of(set) });
	}
}

void check_shared_tables(check_state &c)
{
	// A shared_parser event spans the events after it up to, but not including, index end. Its rc
	// is compared with the number of whole rows, so it is taken as the count of rows stored.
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
			// Only the first failed conversion matters, as it is the one named in the finding.
			if (e.kind == event_kind::kstrtoint && e.rc != 0 && !bad)
				bad = &e;
		}
		if (!list || !list->found)
			continue;
		const std::string &prop = list->name;
		const unsigned cols = list->arg2, limit = list->arg * list->arg2;
		// Only a negative result is a refusal here. A result of 0 goes on, gives no whole rows and
		// so yields no finding below.
		if (list->rc < 0) {
			size_t n = split_strings(list->value).size();
			add(c, { prop, "error", "list_length",
			      n > limit ? "holds " + std::to_string(n) + " strings, more than " +
						  std::to_string(limit) + " (" + std::to_string(list->arg) +
						  " rows of " + std::to_string(cols) +
						  "): the table is not read at all and its records stay zero"
					: "cannot be read as a list of strings (reader result " +
						  std::to_string(list->rc) + "): its records stay zero",
			      n > limit ? "list at most " + std::to_string(list->arg) + " rows"
					: "write it as decimal numbers in strings: " + prop +
						  " = \"0\", \"400\", ...;",
			      {},
			      {} });
			continue;
		}
		// 10 strings in columns of 4 give 2 whole rows; the 2 strings left over are reported as
		// the dropped row.
		unsigned count = (unsigned)list->rc, full = count / cols;
		if (count % cols)
			add(c, { prop, "error", "list_length",
			      "holds " + std::to_string(count) + " strings, not a multiple of " +
				      std::to_string(cols) + ": the incomplete last row (" +
				      std::to_string(count % cols) + (count % cols > 1 ? " strings" : " string") +
				      ") is dropped",
			      "write whole rows of " + std::to_string(cols) + " numbers", {}, {} });
		// Rows are stored from the front, so a smaller count is also the index of the first
		// refused row: with 2 stored out of 5, row 2 was refused and rows 2 to 4 are lost.
		if (s.rc >= 0 && (unsigned)s.rc < full) {
			unsigned r = (unsigned)s.rc;
			std::vector<std::string> all = split_strings(list->value);
			// Both ends are cut at the number of strings found, so the iterators cannot run past
			// the vector.
			std::vector<std::string> row(all.begin() + std::min<size_t>(all.size(), r * cols),
						     all.begin() + std::min<size_t>(all.size(), (r + 1) * cols));
			for (std::string &x : row)
				x = in_quotes(x);
			std::string lost = full - r > 1 ? "rows " + std::to_string(r) + " to " +
								  std::to_string(full - 1) +
								  " are dropped and their records stay zero"
							: "row " + std::to_string(r) +
								  " is dropped and its record stays zero";
			// A failed conversion inside the span names the exact text at fault. Without one the
			// numbers were readable and the parser turned the row down, so the whole row is shown.
			add(c, { prop, "error", "table_value",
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

void check_unknown(check_state &c)
{
	const std::vector<std::string> &known = known_properties();
	for (const node_prop &p : c.props) {
		// Left out are properties the parse asked for, those that check_chains has explained, and
		// the standard ones that are not the module's to read.
		if (c.asked.count(p.name) || c.explained.count(p.name) || is_standard_property(p.name))
			continue;
		// The module can read this name, but not on the path this parse took, so it is an error
		// and not a misspelling.
		if (std::find(known.begin(), known.end(), p.name) != known.end()) {
			add(c, { p.name, "error", "not_read", "is in the node but this parse never read it",
			      "check the properties it depends on", {}, {} });
			continue;
		}
		size_t d;
		std::string near = nearest(p.name, known, &d);
		bool close = close_enough(p.name, d);
		// A block field's name used for its property is the likeliest slip.
		for (const field_desc &f : block_fields())
			if (f.property && p.name == f.name && p.name != f.property) {
				// Overrides the nearest name whatever its distance: tx_fod_fop is a field, and the
				// property that fills it is tx_fod_fop_th.
				near = f.property;
				close = true;
			}
		// The remark about the default is made only if the suggested property is absent, since one
		// that is present may have filled the field.
		add(c, { p.name, "warning", "unknown_property",
		      "is never read by the module" +
			      (close && !in_node(c, near)
				       ? ", and " + near + " is not in the node: its field keeps the default"
				       : std::string()),
		      close ? "did you mean " + near + "?" : "remove it, or check its name",
		      close ? std::vector<std::string>{ near } : std::vector<std::string>{},
		      close ? fields_of(near) : std::vector<std::string>{} });
	}
}
} // namespace

// Counts the insertions, deletions and replacements that turn a into b, keeping a single row of
// the usual table. It begins with the cost of building each beginning of b from nothing.
size_t edit_distance(const std::string &a, const std::string &b)
{
	std::vector<size_t> row(b.size() + 1);
	for (size_t j = 0; j <= b.size(); j++)
		row[j] = j;
	for (size_t i = 1; i <= a.size(); i++) {
		// The value up and to the left, which the single row would otherwise have overwritten:
		// each step saves the old row[j] in up and passes it on. "abc" against "abd" ends at 1.
		size_t diag = row[0];
		row[0] = i;
		for (size_t j = 1; j <= b.size(); j++) {
			size_t up = row[j];
			row[j] = std::min({ row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] != b[j - 1]) });
			diag = up;
		}
	}
	return row[b.size()];
}

// Parses the node once under observation and has every check work on that record.
check_report check_node(const dt_blob &blob, int node_offset)
{
	check_state c{ blob, node_offset, observe_parse(blob, node_offset), {}, {}, {}, {} };
	// A parse that failed as a whole is reported as an error of the tool, and no findings are
	// given for it.
	if (c.obs.rc != 0)
		throw tool_error(blob.path, "qv7042_adsp_parse_dts returned " + std::to_string(c.obs.rc));
	c.props = node_properties(blob, node_offset);
	c.asked = names_asked(c.obs);
	// The order matters: check_chains fills explained, which check_groups and check_unknown
	// consult, and the findings are reported in the order they are added.
	check_lengths(c);
	check_chains(c);
	check_groups(c);
	check_shared_tables(c);
	check_unknown(c);

	check_report r;
	r.input = blob.path;
	char path[1024];
	// fdt_get_path fails if the path does not fit the buffer; the report then shows "?" and keeps
	// its findings.
	r.node = fdt_get_path(blob.data.data(), node_offset, path, sizeof(path)) == 0 ? path : "?";
	r.findings = std::move(c.out);
	return r;
}

void write_check_text(std::ostream &out, const check_report &r)
{
	out << r.input << ": " << r.node << ": ";
	if (r.findings.empty()) {
		out << "no findings\n";
		return;
	}
	out << r.findings.size() << (r.findings.size() == 1 ? " finding\n" : " findings\n");
	for (const finding &f : r.findings) {
		out << '\n'
		    << f.severity << ": " << f.property << ": " << f.message << '\n'
		    << "  write instead: " << f.fix << '\n';
		// Some findings concern no block field, such as an unknown property with no near name, and
		// then the line is left out.
		if (!f.fields.empty())
			out << "  block fields: " << join(f.fields) << '\n';
	}
}

// Keys come out in the order they are set here, so moving these lines changes the output.
ordered_json check_json(const check_report &r)
{
	ordered_json j;
	j["input"] = r.input;
	j["node"] = r.node;
	// Set before the loop so that a report without findings has an empty array and not a missing
	// key.
	j["findings"] = ordered_json::array();
	for (const finding &f : r.findings) {
		ordered_json o;
		o["property"] = f.property;
		o["severity"] = f.severity;
		o["kind"] = f.kind;
		// Messages begin with their verb, as in "has 3 bytes", so the property is put in front to
		// make a whole sentence.
		o["message"] = f.property + " " + f.message;
		o["fix"] = f.fix;
		o["related"] = f.related;
		o["fields"] = f.fields;
		j["findings"].push_back(o);
	}
	return j;
}
