// The entry a command reads: named by index or by the DT table's id and rev,
// or found as the one entry that holds the chip's node.
#include "entry_choice.h"
#include "node_choice.h"
#include "tools/tool_error.h"

#include <cerrno>
#include <cstdlib>
#include <optional>

namespace {
std::string entries_text(size_t n)
{
	return n == 1 ? "1 entry (0)" : std::to_string(n) + " entries (0 to " + std::to_string(n - 1) + ")";
}

// Joins the indices as prose: {0, 2, 5} gives "0, 2 and 5", and a single index stands alone.
std::string index_list(const std::vector<size_t> &v)
{
	std::string out;
	for (size_t i = 0; i < v.size(); i++)
		out += (i == 0 ? "" : i + 1 == v.size() ? " and " : ", ") + std::to_string(v[i]);
	return out;
}

// The index is a long long so that both callers fit: the int of --entry and the full u32 that
// parse_spec yields, which an int could turn negative.
void check_index(const dt_source &s, long long i, const char *option)
{
	if (i < 0 || (size_t)i >= dt_entry_count(s))
		throw tool_error(s.name, std::string(option) + " " + std::to_string(i) + ": there " +
						 (dt_entry_count(s) == 1 ? "is " : "are ") +
						 entries_text(dt_entry_count(s)));
}

// A u32 as the DT table holds it: decimal or 0x hex.
std::optional<uint32_t> table_word(const std::string &text)
{
	// strtoull would take a sign and wrap a negative number into a large positive one, so signed
	// text is refused before it.
	if (text.empty() || text[0] == '-' || text[0] == '+')
		return std::nullopt;
	char *end = nullptr;
	errno = 0;
	// Only a "0x" prefix selects base 16. "010" is therefore ten, not octal, and a bare "0x" is
	// refused because parsing stops at the x.
	unsigned long long v = strtoull(text.c_str(), &end, text.rfind("0x", 0) == 0 ? 16 : 10);
	if (errno != 0 || *end != '\0' || v > 0xffffffffull)
		return std::nullopt;
	return (uint32_t)v;
}

// Holds either index alone or id with an optional rev; parse_spec leaves all three unset when it
// fills in why.
struct table_match {
	std::optional<uint32_t> id, rev;
	std::optional<long long> index;
};

// What --overlay-entry names; the error says why it names nothing.
table_match parse_spec(const std::string &spec, std::string &why)
{
	table_match m;
	// A plain number is tried first and is an index, also in hex: "0x10" means entry 16, not id
	// 16.
	if (std::optional<uint32_t> i = table_word(spec)) {
		m.index = *i;
		return m;
	}
	std::string rest = spec;
	if (rest.rfind("id=", 0) == 0) {
		size_t comma = rest.find(',');
		m.id = table_word(rest.substr(3, comma == std::string::npos ? std::string::npos : comma - 3));
		if (m.id && comma != std::string::npos) {
			std::string r = rest.substr(comma + 1);
			if (r.rfind("rev=", 0) == 0)
				m.rev = table_word(r.substr(4));
			// A malformed rev takes the id down with it, so "id=5,rev=z" is refused as a whole
			// instead of matching on id 5 alone.
			if (!m.rev)
				m.id.reset();
		}
	}
	if (!m.id)
		why = spec + " names no entry: give an index (0, 1, ...) or id=X[,rev=Y], "
			     "X and Y decimal or 0x hex";
	return m;
}
} // namespace

std::string overlay_entry_spec_check(const std::string &spec)
{
	std::string why;
	// Only the form is judged, as no input is open here; whether the index or id exists is found
	// in dt_choose_overlay_entry.
	parse_spec(spec, why);
	return why;
}

dt_blob dt_choose_entry(const dt_source &s, int entry, const std::string &option,
			const std::string &node_spec, const std::function<dt_blob(dt_blob)> &finish)
{
	// With an index given, an error thrown by finish reaches the caller; in the search below it
	// only rules the entry out.
	if (entry >= 0) {
		check_index(s, entry, option.c_str());
		return finish(dt_load_entry(s, (size_t)entry));
	}
	size_t n = dt_entry_count(s);
	// A lone entry is returned without asking whether it holds the node, so a missing node is left
	// for the caller to report.
	if (n == 1)
		return finish(dt_load_entry(s, 0));
	// Every entry is checked as a tree (a bad one is a bad image), but only a
	// tree that holds the node is kept.
	std::vector<size_t> holders;
	std::vector<bool> holds(n, false);
	const std::vector<size_t> first = dt_first_copies(s);
	dt_blob chosen;
	for (size_t i = 0; i < n; i++) {
		// A copy is not loaded again but still counts as a holder. With first = {0, 0} and the
		// node in entry 0, holders becomes {0, 1}, and the choice is refused as ambiguous.
		if (first[i] != i) {
			if (holds[first[i]])
				holders.push_back(i);
			continue;
		}
		// Loading stays outside the try: a tree that cannot be loaded ends the search with its
		// error, instead of being passed over.
		dt_blob tree = dt_load_entry(s, i);
		try {
			tree = finish(std::move(tree));
		} catch (const tool_error &) {
			continue; // the overlays do not apply to it: it is not the one
		}
		if (dt_lacks_node(tree, node_spec))
			continue;
		holds[i] = true;
		holders.push_back(i);
		// Later holders are only counted. The loop still runs to the end, so that the error can
		// list each of them.
		if (holders.size() == 1)
			chosen = std::move(tree);
	}
	if (holders.size() == 1)
		return chosen;
	const std::string node = node_spec.empty() ? std::string("the chip node (compatible \"") +
							     qv7042_compatible + "\")"
						   : "the node " + node_spec;
	throw tool_error(s.name, entries_text(n) + ", and " +
					 (holders.empty() ? "none holds " + node
					  : "entries " + index_list(holders) + " hold " + node) +
					 ": name one with " + option + " N");
}

dt_blob dt_choose_overlay_entry(const dt_source &s, const std::string &spec)
{
	size_t n = dt_entry_count(s);
	if (spec.empty()) {
		if (n != 1)
			throw tool_error(s.name, entries_text(n) + ": name the one to apply with "
								   "--overlay-entry N or id=X[,rev=Y]");
		return dt_load_entry(s, 0);
	}
	std::string why;
	table_match m = parse_spec(spec, why);
	if (!why.empty())
		throw tool_error("command line", "--overlay-entry " + why);
	// An index is settled before the format is looked at, so it works for an input of any format;
	// ids need a DT table.
	if (m.index) {
		check_index(s, *m.index, "--overlay-entry");
		return dt_load_entry(s, (size_t)*m.index);
	}
	if (!s.entries || s.layout.format != image_format::dt_table)
		throw tool_error(s.name, "--overlay-entry " + spec +
						 ": it is not a DT table image, so no entry has an id: give an index");
	std::vector<size_t> found;
	for (size_t i = 0; i < n; i++) {
		const image_entry &e = s.layout.entries[i];
		// Without rev, any rev matches. Given entries (id 1, rev 0) and (id 1, rev 1), "id=1"
		// finds two and fails, while "id=1,rev=1" finds one.
		if (e.id == *m.id && (!m.rev || e.rev == *m.rev))
			found.push_back(i);
	}
	if (found.size() != 1)
		throw tool_error(s.name, "--overlay-entry " + spec + ": " +
						 (found.empty() ? "no entry of the " + entries_text(n) + " matches"
						  : "entries " + index_list(found) +
							    " match: give an index, or add rev=Y"));
	return dt_load_entry(s, found[0]);
}
