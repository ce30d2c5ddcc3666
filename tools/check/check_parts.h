// Inside check: what each check works on, and the parts the checks share, by
// the file that holds them. check.h is the outside view.
#ifndef CHECK_PARTS_H
#define CHECK_PARTS_H

#include "check.h"
#include "observe.h"

#include "qv7042_adsp/qv7042_props.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct block_leaf;

// Not for the outside: names as short as the checks need them.
namespace check_detail {

struct node_prop {
	std::string name;
	std::vector<unsigned char> value;
};

// What the checks work on, and the findings so far (check.cpp).
struct check_state {
	const dt_blob &blob;
	int node;
	observed_parse obs;
	std::vector<node_prop> props;
	std::set<std::string> asked;
	std::set<std::string> explained; // present, not read, and a finding says why
	std::vector<finding> out;
};

// check.cpp: the state's questions, and adding a finding (its fields, when it
// names none, are the ones its property fills).
bool in_node(const check_state &c, const std::string &name);
void add(check_state &c, finding f);
const parse_event *first_read(const check_state &c, const std::string &name, event_kind kind);
bool set_was_read(const check_state &c, const std::string &set);

// The checks, in the order they run and their findings are listed.
void check_lengths(check_state &c);       // check_reads.cpp
void check_chains(check_state &c);        // check_reads.cpp
void check_groups(check_state &c);        // check_groups.cpp
void check_shared_tables(check_state &c); // check_tables.cpp
void check_unknown(check_state &c);       // check_names.cpp

// check_explore.cpp: parsing again with failed reads made to succeed.
bool is_read(const parse_event &e);
std::set<std::string> names_asked(const observed_parse &o);
std::vector<std::string> reachable_names(const dt_blob &blob, int node,
					 std::vector<std::pair<std::string, uint32_t>> todo,
					 const std::set<std::string> &before);
const std::vector<std::string> &known_properties();
std::string why_unread(const parse_event &e);

// check_names.cpp: names of properties, sets and block fields.
// drop_vendor: compare a name with a vendor prefix without it; names further
// than limit are not told apart.
std::string nearest(const std::string &raw, const std::vector<std::string> &known, size_t *dist,
		    bool drop_vendor = true, size_t limit = SIZE_MAX - 1);
size_t suggestion_bound(const std::string &name);
bool close_enough(const std::string &name, size_t d);
std::vector<std::string> fields_of(const std::string &prop);
const block_leaf *leaf_at(const std::string &path);
const qv7042_prop *catalogue_row(const std::string &prop);

// check_tables.cpp: the length of a string list read in rows of read.per_row
// strings, at most read.asked rows (fod_para_group's groups, a shared parser's
// rows). The one wording of "too many strings", "not strings" and "not a
// multiple of"; each caller adds what that costs.
enum class list_fault {
	none,
	too_many,    // head: "holds N strings, more than L (R <row>s of C)"; fix: "list at most R <row>s"
	not_strings, // head: "cannot be read as a list of strings (reader result RC)"
	part_row,    // head: "holds N strings, not a multiple of C"
};
struct list_length {
	list_fault fault = list_fault::none;
	std::string head, fix;
	unsigned count = 0; // strings read, when the list was read
};
// min_count: the fewest strings the caller's parser takes (fewer is a refusal).
list_length measure_list(const parse_event &read, const char *row, int min_count);

// check_text.cpp: pieces of messages.
std::string in_quotes(const std::string &s);
std::string join(const std::vector<std::string> &v, const char *sep = ", ");
std::string hex_bytes(const std::vector<unsigned char> &v, size_t from, size_t to);
bool looks_like_text(const std::vector<unsigned char> &v);
std::string count_word(unsigned n);

} // namespace check_detail

#endif
