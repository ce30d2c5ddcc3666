// The entries of an input listed from their trees: each one loaded, looked at
// and let go before the next, so a long table costs one tree at a time.
#include "entry_list.h"
#include "node_choice.h"
#include "tools/input/dt_util.h"
#include "tools/shown_text.h"

#include <cstdio>
#include <cstring>
#include <map>

extern "C" {
#include <libfdt.h>
}

namespace {
// The strings are copies and outlive the tree they came from, but fields points into the source's
// layout, so a summary must not outlive its dt_source.
struct entry_summary {
	size_t index;
	const image_entry *fields; // null: not an image's entry
	uint64_t offset, size, unpacked;
	bool has_model, has_compatible;
	std::string model, compatible;
	std::vector<std::string> chips;
};

// The first string of a property, when it is a string.
bool first_string(const void *fdt, const char *name, std::string &out)
{
	// The terminator must lie within the property's len bytes, or the assignment to out would read
	// past it. For a list such as "a\0b\0" only "a" is taken.
	int len = 0;
	const char *v = static_cast<const char *>(fdt_getprop(fdt, 0, name, &len));
	if (!v || len <= 0 || !memchr(v, '\0', (size_t)len))
		return false;
	out = v;
	return true;
}

// Calls f once per entry in index order. The summary passed is a local of the loop, so f must copy
// what it wants to keep.
template <class F> void for_each_entry(const dt_source &s, F f)
{
	// An entry stored in another's bytes is listed from that one's summary,
	// kept only for the trees that later entries share.
	const std::vector<size_t> first = dt_first_copies(s);
	std::vector<bool> shared(first.size(), false);
	// Marks the entries that a later one repeats: first = {0, 1, 0} sets shared[0] only, so just
	// that summary is stored.
	for (size_t i = 0; i < first.size(); i++)
		shared[first[i]] = shared[first[i]] || first[i] != i;
	std::map<size_t, entry_summary> kept;
	for (size_t i = 0; i < dt_entry_count(s); i++) {
		if (first[i] != i) {
			// Relies on a first copy having a lower index than its repeats; at() throws if it was
			// not stored. Index and fields are replaced because entries sharing bytes can differ
			// in id and rev, while offset, sizes and strings carry over.
			entry_summary e = kept.at(first[i]);
			e.index = i;
			e.fields = &s.layout.entries[i];
			f(e);
			continue;
		}
		dt_blob tree = dt_load_entry(s, i);
		// These are the values for a plain device tree: offset 0, with both sizes the length of
		// the blob. For an image entry, offset and size are then overwritten by the stored ones,
		// and unpacked stays the loaded length.
		entry_summary e{ i, nullptr, 0, tree.data.size(), tree.data.size(), false, false, {}, {}, {} };
		if (s.entries) {
			e.fields = &s.layout.entries[i];
			e.offset = e.fields->offset;
			e.size = e.fields->size;
		}
		const void *fdt = tree.data.data();
		e.has_model = first_string(fdt, "model", e.model);
		e.has_compatible = first_string(fdt, "compatible", e.compatible);
		// Node offsets mean something only within this tree, which is gone after this pass, so
		// they are turned into paths now.
		for (int node : dt_chip_nodes(tree))
			e.chips.push_back(dt_node_path(fdt, node));
		if (shared[i])
			kept.emplace(i, e);
		f(e);
	}
}

std::string hex(uint32_t v)
{
	char buf[16];
	// The longest result, "0xffffffff", takes 11 bytes with its terminator.
	snprintf(buf, sizeof(buf), "0x%x", v);
	return buf;
}

// A string from the tree, quoted, shown as the tool shows input text.
std::string quoted(const std::string &v)
{
	return "\"" + shown(v) + "\"";
}

std::string heading(const dt_source &s)
{
	size_t n = dt_entry_count(s);
	std::string what = !s.entries ? "one device tree"
				      : std::string(image_format_name(s.layout.format)) +
						(s.layout.format == image_format::dtbs
							 ? ""
							 : " (header version " + std::to_string(s.layout.version) + ")");
	return s.name + ": " + what + ", " + std::to_string(n) + (n == 1 ? " entry" : " entries");
}
} // namespace

std::string entry_list_text(const dt_source &s)
{
	std::string out = heading(s) + "\n";
	for_each_entry(s, [&](const entry_summary &e) {
		out += "entry " + std::to_string(e.index) + ": offset " + std::to_string(e.offset) + ", size " +
		       std::to_string(e.size);
		// fields is null for a plain tree, so it is tested first. Entries without table fields
		// show no id, rev, custom words or compression.
		if (e.fields && e.fields->table_fields) {
			out += ", id " + hex(e.fields->id) + ", rev " + hex(e.fields->rev) + ", custom";
			for (uint32_t w : e.fields->custom)
				out += " " + hex(w);
			out += std::string(", ") + image_compression_name(e.fields->compression);
			// Uncompressed entries leave the unpacked size out here; the JSON gives it for every
			// entry.
			if (e.fields->compression != image_compression::none)
				out += ", unpacked " + std::to_string(e.unpacked);
		}
		out += e.has_model ? ", model " + quoted(e.model) : ", no model";
		out += e.has_compatible ? ", compatible " + quoted(e.compatible) : ", no compatible";
		if (e.chips.empty())
			out += ", no chip node";
		// The label is written once, before the first path: two nodes read as chip "/a" "/b".
		for (size_t i = 0; i < e.chips.size(); i++)
			out += (i == 0 ? ", chip " : " ") + quoted(e.chips[i]);
		out += "\n";
	});
	return out;
}

ordered_json entry_list_json(const dt_source &s)
{
	ordered_json j;
	j["input"] = s.name;
	j["format"] = s.entries ? image_format_name(s.layout.format) : "device tree";
	// A plain tree reports version 0. An image reports its layout's version even for the dtbs
	// format, where the text heading omits it.
	j["version"] = s.entries ? s.layout.version : 0;
	j["entries"] = ordered_json::array();
	for_each_entry(s, [&](const entry_summary &e) {
		ordered_json x;
		x["index"] = e.index;
		x["offset"] = e.offset;
		x["size"] = e.size;
		if (e.fields && e.fields->table_fields) {
			x["id"] = e.fields->id;
			x["rev"] = e.fields->rev;
			x["custom"] = e.fields->custom;
			x["compression"] = image_compression_name(e.fields->compression);
		}
		x["unpacked_size"] = e.unpacked;
		// A missing string becomes null, so the key is there for every entry and an empty string
		// stays distinct from none. The text goes in as read, without the shown() step of the text
		// listing.
		x["model"] = e.has_model ? ordered_json(e.model) : ordered_json(nullptr);
		x["compatible"] = e.has_compatible ? ordered_json(e.compatible) : ordered_json(nullptr);
		x["chip_nodes"] = e.chips;
		j["entries"].push_back(x);
	});
	return j;
}
