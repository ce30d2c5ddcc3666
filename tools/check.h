// Findings on a chip node: what the parse silently did with it that its author
// most likely did not mean, each with what to write instead. Every finding is
// read off a real parse (observe.h), never from a second copy of its rules.
#ifndef CHECK_H
#define CHECK_H

#include "decode.h"
#include "dt_input.h"

#include <ostream>
#include <string>
#include <vector>

struct finding {
	std::string property; // the property the author should look at
	std::string severity; // "error": written data does not reach the block as meant;
			      // "warning": it does, but most likely not as meant
	std::string kind;     // stable identifier, listed in docs/tool.md
	std::string message;  // what the module does with it
	std::string fix;      // what to write instead
	std::vector<std::string> related; // other properties involved
	std::vector<std::string> fields;  // block fields affected
};

struct check_report {
	std::string input;
	std::string node; // path of the node checked
	std::vector<finding> findings;
};

check_report check_node(const dt_blob &blob, int node_offset);

void write_check_text(std::ostream &out, const check_report &r);
ordered_json check_json(const check_report &r);

// Levenshtein distance, for naming the nearest known property or set.
size_t edit_distance(const std::string &a, const std::string &b);

#endif
