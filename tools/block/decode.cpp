// Block to text and JSON, both driven by the field table.
#include "decode.h"
#include "block_fields.h"
#include "tools/input/dt_util.h"
#include "tools/tool_error.h"

#include "qv7042_adsp/qv7042_adsp.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace {
ordered_json set_ref(uint32_t index)
{
	ordered_json j;
	j["index"] = index;
	const char *name = rx_fod_set_name(index);
	// An index without a set keeps the key with a null value, so a reader finds "set" in every
	// reference.
	j["set"] = name ? ordered_json(name) : ordered_json(nullptr);
	return j;
}

ordered_json scalar_json(field_type t, const unsigned char *b, unsigned off)
{
	char hex[16];
	switch (t) {
	case field_type::i32:
		return (int32_t)block_u32(b, off);
	case field_type::u32:
		return block_u32(b, off);
	case field_type::u8:
		return b[off];
	case field_type::version:
		// JSON has no hex numbers, so a version becomes a string: 18 is written as "0x12".
		snprintf(hex, sizeof(hex), "0x%x", block_u32(b, off));
		return hex;
	case field_type::set_word:
		return set_ref(block_u32(b, off));
	// Not reached for bytes and records, which field_json handles itself, nor for gaps, which its
	// callers skip.
	default:
		return nullptr;
	}
}

ordered_json field_json(const field_desc &f, const unsigned char *b, unsigned base)
{
	// base is 0 for a block field and the record's start for a member, as in add_leaves. The shape
	// returned depends on the field: a plain value, an array, or an object keyed by label.
	unsigned off = base + f.offset;
	if (f.type == field_type::bytes) {
		ordered_json a = ordered_json::array();
		for (unsigned i = 0; i < f.size; i++)
			a.push_back(b[off + i]);
		return a;
	}
	if (f.type == field_type::records) {
		ordered_json a = ordered_json::array();
		for (unsigned i = 0; i < f.count; i++) {
			ordered_json r = ordered_json::object();
			// Record names come first in the object and are written under "set"; this key would
			// clash with a member of the same name.
			if (f.labels)
				r["set"] = f.labels[i];
			// Padding inside records is left out, so a nonzero byte there shows in the text form
			// but not in the JSON.
			for (const field_desc &m : f.record->members)
				if (m.type != field_type::gap)
					r[m.name] = field_json(m, b, off + i * f.record->size);
			a.push_back(r);
		}
		return a;
	}
	if (f.count == 1)
		return scalar_json(f.type, b, off);

	unsigned es = scalar_size(f.type);
	// Each word becomes one flat object with column, index and set. The labels are read without a
	// null check, so a set_word field with more than one element must have them; group_rx_fod sets
	// them.
	if (f.type == field_type::set_word) {
		ordered_json a = ordered_json::array();
		for (unsigned i = 0; i < f.count; i++) {
			ordered_json e;
			e["column"] = f.labels[i];
			ordered_json ref = set_ref(block_u32(b, off + i * es));
			e.update(ref);
			a.push_back(e);
		}
		return a;
	}
	// The labels become keys, so they must differ from each other; a repeated one would overwrite
	// the earlier value.
	if (f.labels) {
		ordered_json o = ordered_json::object();
		for (unsigned i = 0; i < f.count; i++)
			o[f.labels[i]] = scalar_json(f.type, b, off + i * es);
		return o;
	}
	ordered_json a = ordered_json::array();
	for (unsigned i = 0; i < f.count; i++)
		a.push_back(scalar_json(f.type, b, off + i * es));
	return a;
}

bool all_zero(const unsigned char *b, unsigned off, unsigned size)
{
	for (unsigned i = 0; i < size; i++)
		if (b[off + i])
			return false;
	return true;
}

void line(std::ostream &out, unsigned off, const std::string &name, const std::string &value,
	  int width = 32)
{
	char head[128];
	snprintf(head, sizeof(head), "%6u  %-*s", off, width, name.c_str());
	// The value goes directly to the stream and not through head, because the hex text of a byte
	// array can be longer than that buffer.
	out << head << (value.empty() ? "" : " ") << value << '\n';
}

// One record on one line: "member=value" in record order; a record gap only
// when something was written there.
std::string record_text(const field_desc &f, unsigned i, const unsigned char *b)
{
	// f is a field of the block itself, so its offset is absolute and can be compared with the
	// leaves' offsets.
	unsigned start = f.offset + i * f.record->size;
	std::string text;
	std::string prefix = std::string(f.name) + "[" + std::to_string(i) + "].";
	for (const block_leaf &l : block_leaves()) {
		if (l.offset < start || l.offset >= start + f.record->size)
			continue;
		if (l.type == field_type::gap && all_zero(b, l.offset, l.size))
			continue;
		if (!text.empty())
			text += "  ";
		// Cuts "temp_para[1].temp_lth" down to "temp_lth". The prefix built above must match the
		// form of path that add_leaves makes.
		text += l.path.substr(prefix.size()) + "=" + leaf_text(l, b);
	}
	return text;
}

// One line per record; a run of two or more all-zero records is folded into
// one line, and so is a single one when records have no names of their own.
void records_text(std::ostream &out, const field_desc &f, const unsigned char *b)
{
	unsigned rs = f.record->size;
	auto zero = [&](unsigned i) { return all_zero(b, f.offset + i * rs, rs); };
	for (unsigned i = 0; i < f.count;) {
		// The number of all-zero records in a row from i on; 0 means that record i holds data.
		unsigned run = 0;
		while (i + run < f.count && zero(i + run))
			run++;
		std::string name = std::string(f.name) + "[" + std::to_string(i);
		// With i at 2 and a run of 3 the line is headed "[2..4]"; a single unnamed record keeps
		// "[2]".
		if (run > 1 || (run == 1 && !f.labels)) {
			if (run > 1)
				name += ".." + std::to_string(i + run - 1);
			line(out, f.offset + i * rs, name + "]", "all zero");
			i += run;
			continue;
		}
		std::string text = record_text(f, i, b);
		// A lone all-zero record that has a name gets here with run at 1, and is written in full
		// so that its name still shows.
		if (f.labels)
			text = std::string(f.labels[i]) + (run ? "  (all zero)  " : "  ") + text;
		line(out, f.offset + i * rs, name + "]", text);
		i++;
	}
}
} // namespace

void check_block_size(const std::string &where, size_t size)
{
	if (size != QV7042_ADSP_CONFIG_SIZE)
		throw tool_error(where, "not a block: " + std::to_string(size) + " bytes, a block has " +
						std::to_string(QV7042_ADSP_CONFIG_SIZE));
}

std::vector<unsigned char> load_block_file(const std::string &path)
{
	// A file of another size is told by its size, not read.
	struct stat st;
	// Only a regular file has a size worth testing beforehand. When stat fails, the error is left
	// to read_file.
	if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
		check_block_size(path, (size_t)st.st_size);
	std::vector<char> bytes = read_file(path);
	// Needed even after the first check: a pipe skips that one, and a file may change size before
	// it is read.
	check_block_size(path, bytes.size());
	return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

ordered_json decode_json(const std::vector<unsigned char> &block)
{
	// The readers below index the block by the table's offsets without bounds checks, so the size
	// must be checked first.
	check_block_size("block", block.size());
	ordered_json j = ordered_json::object();
	for (const field_desc &f : block_fields())
		if (f.type != field_type::gap)
			j[f.name] = field_json(f, block.data(), 0);
	return j;
}

void write_decode_text(std::ostream &out, const std::vector<unsigned char> &block)
{
	check_block_size("block", block.size());
	const unsigned char *b = block.data();
	out << "qv7042_adsp_config, " << block.size() << " bytes (offset, field, value)\n";
	for (const field_desc &f : block_fields()) {
		if (f.group)
			out << '\n' << f.group << '\n';
		if (f.type == field_type::records) {
			records_text(out, f, b);
			continue;
		}
		// The column is 32 wide, or as wide as the longest path in this field, so that values line
		// up within a field.
		int width = 32;
		for (const block_leaf &l : block_leaves())
			if (l.offset >= f.offset && l.offset < f.offset + f.size)
				width = std::max(width, (int)l.path.size());
		for (const block_leaf &l : block_leaves()) {
			if (l.offset < f.offset || l.offset >= f.offset + f.size)
				continue;
			std::string value = leaf_text(l, b);
			// A gap's bytes are always shown, and the note is added when one of them is not zero.
			if (f.type == field_type::gap)
				value += all_zero(b, l.offset, l.size) ? "" : "  (never written, yet not zero)";
			else if (f.property == nullptr)
				value += "  (no property fills it)";
			line(out, l.offset, l.path, value, width);
		}
	}
}
