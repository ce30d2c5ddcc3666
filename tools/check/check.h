// Findings on a chip node: what the parse silently did with it that its author
// most likely did not mean, each with what to write instead. Every finding is
// read off a real parse (observe.h), never from a second copy of its rules.
#ifndef CHECK_H
#define CHECK_H

#include "tools/block/decode.h"
#include "tools/input/dt_input.h"
#include "tools/node/node_choice.h"

#include <ostream>
#include <string>
#include <vector>

// The kinds of finding: the one place they are defined. Each line gives the
// name (the stable identifier the text and JSON output print), the severity
// and the file whose check reports it. docs/tool.md ("The check findings")
// explains each in this order; a test in tests/tool/check_test.cpp holds the
// document to this list.
#define CHECK_FINDING_KINDS(X)                                                      \
	X(length)           /* error; check_reads: a word or byte array of another length */ \
	X(chain)            /* error; check_reads: a failed byte array cuts later ones off */ \
	X(not_read)         /* error; check_reads, check_names: in the node, never read */  \
	X(tx_version)       /* error; check_groups: a refused or unreadable version */      \
	X(set_name)         /* error or warning; check_groups: a set name matched badly */   \
	X(set_pair)         /* warning; check_groups: a set in another pair's column */      \
	X(set_not_read)     /* error; check_groups: a selected set with no data */          \
	X(list_length)      /* error; check_tables, check_groups: a string list's length */ \
	X(table_value)      /* error; check_tables: a shared parser's row that ends it */   \
	X(node)             /* error; node_choice (a note with a kind): not the module's node */ \
	X(unknown_property) /* warning; check_names: a name the module never reads */

#define CHECK_FINDING_KIND_ENUMERATOR(name) name,
enum class finding_kind : unsigned char { CHECK_FINDING_KINDS(CHECK_FINDING_KIND_ENUMERATOR) };
#undef CHECK_FINDING_KIND_ENUMERATOR

#define CHECK_FINDING_KIND_ONE(name) +1
inline constexpr unsigned finding_kind_count = 0 CHECK_FINDING_KINDS(CHECK_FINDING_KIND_ONE);
#undef CHECK_FINDING_KIND_ONE

enum class finding_severity : unsigned char {
	error,   // written data does not reach the block as meant
	warning, // it does, but most likely not as meant
};

// The names the output prints: "length", ...; "error", "warning".
const char *finding_kind_name(finding_kind k);
const char *finding_severity_name(finding_severity s);

struct finding {
	std::string property; // the property the author should look at
	finding_severity severity;
	finding_kind kind;
	std::string message;  // what the module does with it
	std::string fix;      // what to write instead
	std::vector<std::string> related; // other properties involved
	std::vector<std::string> fields;  // block fields affected
};

struct check_report {
	std::string input;
	std::string node; // path of the node checked
	std::vector<finding> findings;
	std::vector<node_note> warnings; // the node's notes that are not findings
};

// notes: what the node's choice said about it (node_choice.h). Those with a
// kind come first among the findings (kind node, errors); the rest are kept
// as warnings.
check_report check_node(const dt_blob &blob, int node_offset,
			const std::vector<node_note> &notes = {});

void write_check_text(std::ostream &out, const check_report &r);
ordered_json check_json(const check_report &r);

#endif
