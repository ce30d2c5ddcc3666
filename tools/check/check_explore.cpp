// The explorer: a property the parse never reached is explained by parsing
// again with the read that stopped it made to succeed (given bytes of the
// length it asked for) and watching what the module reads then. The names the
// module can read at all are found the same way, from a node with no properties.
#include "check_parts.h"

#include <algorithm>

namespace check_detail {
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

// Names the parse asks for once the seed byte-array reads succeed, and every
// read that then fails in turn: each is given bytes of the length asked for,
// and the parse is run again until it asks for nothing new.
std::vector<std::string> reachable_names(const dt_blob &blob, int node,
					 std::vector<std::pair<std::string, uint32_t>> todo,
					 const std::set<std::string> &before)
{
	dt_blob cur = blob;
	std::set<std::string> fixed;
	std::vector<std::string> asked; // in the order of the last run
	for (int round = 0; round < 64 && !todo.empty(); round++) {
		for (const auto &[name, n] : todo) {
			cur = with_property(cur, node, name, std::vector<unsigned char>(n, 0));
			fixed.insert(name);
		}
		todo.clear();
		observed_parse o = observe_parse(cur, node);
		asked.clear();
		for (const parse_event &e : o.events) {
			if (!is_read(e))
				continue;
			if (std::find(asked.begin(), asked.end(), e.name) == asked.end())
				asked.push_back(e.name);
			if (e.kind == event_kind::read_u8_array && e.rc != 0 && !before.count(e.name) &&
			    !fixed.count(e.name)) {
				todo.push_back({ e.name, e.asked });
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
	static const std::vector<std::string> known = [] {
		int node;
		dt_blob empty = empty_node_tree(&node);
		observed_parse o = observe_parse(empty, node);
		std::set<std::string> asked = names_asked(o);
		std::vector<std::pair<std::string, uint32_t>> seeds;
		for (const parse_event &e : o.events)
			if (e.kind == event_kind::read_u8_array && e.rc != 0)
				seeds.push_back({ e.name, e.asked });
		for (const std::string &n : reachable_names(empty, node, seeds, asked))
			asked.insert(n);
		return std::vector<std::string>(asked.begin(), asked.end());
	}();
	return known;
}

// Why a byte-array read failed, as the rest of a sentence on its property.
std::string why_unread(const parse_event &e)
{
	if (!e.found)
		return "is missing";
	if (e.value.empty())
		return "is empty";
	return "has " + std::to_string(e.value.size()) + (e.value.size() == 1 ? " byte" : " bytes") +
	       " where " + std::to_string(e.asked) + " are read";
}
} // namespace check_detail
