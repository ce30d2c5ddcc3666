// The checks on single property reads: a word or byte array of another length
// than the module reads, and a byte array whose failed read ends its chain
// while later properties of the chain are in the node.
#include "check_parts.h"

namespace check_detail {
// Lengths: each property read by tarvel_read_u32 or tarvel_read_u8_array, at its
// first read, against the length that read takes. A word: shorter than a cell
// keeps the default, longer keeps the first cell; a byte array: shorter is not
// read, longer is cut. Cells written for bytes and a string for a number are
// named, since they are the usual slips.
void check_lengths(check_state &c)
{
	std::set<std::string> seen;
	for (const parse_event &e : c.obs.events) {
		if (!e.found || !seen.insert(e.name).second)
			continue;
		size_t len = e.value.size();
		if (e.kind == event_kind::read_u32 && len != 4) {
			finding f{ e.name, finding_severity::error, finding_kind::length, "", "", {}, {} };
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
			add(c, f);
		} else if (e.kind == event_kind::read_u8_array && len != e.asked) {
			finding f{ e.name, finding_severity::error, finding_kind::length, "", "", {}, {} };
			std::string want = std::to_string(e.asked) + " bytes";
			if (len < e.asked) {
				f.message = (len == 0 ? std::string("is empty")
						      : "has " + std::to_string(len) + " bytes") +
					    ", the module reads " + want +
					    ": the read fails and the field keeps its zeros";
				f.fix = "write all " + want + ": " + e.name + " = [" +
					hex_bytes(e.value, 0, len) + (len ? " " : "") + "..];";
			} else {
				f.message = "has " + std::to_string(len) + " bytes, the module reads " +
					    want + ": only the first " + std::to_string(e.asked) + " (" +
					    hex_bytes(e.value, 0, e.asked) + ") are used, the other " +
					    std::to_string(len - e.asked) + " are dropped";
				f.fix = "write exactly " + want + ": " + e.name + " = [..];";
				bool cells = len == 4 * (size_t)e.asked;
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

// Chains: a byte array that could not be read, after which the module reads
// none of the properties that follow it in its chain (the RX FOD sets, the LDO
// arrays). The explorer says which it would have read; those in the node get a
// not_read finding each, and count as explained for check_unknown.
void check_chains(check_state &c)
{
	for (const parse_event &e : c.obs.events) {
		if (e.kind != event_kind::read_u8_array || e.rc == 0)
			continue;
		std::vector<std::string> later =
			reachable_names(c.blob, c.node, { { e.name, e.asked } }, c.asked);
		std::vector<std::string> cut;
		for (const std::string &n : later)
			if (in_node(c, n))
				cut.push_back(n);
		if (cut.empty())
			continue;
		// In the order the module would read them.
		std::vector<std::string> fields;
		for (const std::string &n : cut)
			for (const std::string &f : fields_of(n))
				fields.push_back(f);
		finding f{ e.name,
			   finding_severity::error,
			   finding_kind::chain,
			   why_unread(e) + ", and the module reads " + join(cut) +
				   " only after it: " + (cut.size() > 1 ? "they are" : "it is") +
				   " in the node but never read, and " +
				   (fields.size() > 1 ? "their fields stay" : "its field stays") + " zero",
			   e.found ? "give " + e.name + " exactly " + std::to_string(e.asked) + " bytes"
				   : "add " + e.name + " (" + std::to_string(e.asked) +
					     " bytes), or drop the properties that depend on it",
			   cut,
			   fields };
		for (const std::string &n : fields_of(e.name))
			f.fields.insert(f.fields.begin(), n);
		add(c, f);
		for (const std::string &n : cut) {
			c.explained.insert(n);
			add(c, { n, finding_severity::error, finding_kind::not_read,
			      "is never read: the module reads it only after " + e.name + ", which " +
				      why_unread(e),
			      "fix " + e.name + " first", { e.name }, {} });
		}
	}
}
} // namespace check_detail
