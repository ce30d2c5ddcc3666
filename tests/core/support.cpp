// Test support: trees from .dts text, parses with their property look-ups,
// and, from the tests' layout table, the expected default block and the field
// names of failure messages.
#include "support.h"

#include "host/host_env.h"

#include <cstdio>
#include <sstream>

namespace {
// Turns .dts text or a fixture into a blob, parses the chosen node while an observer collects the
// property names asked for, and hands back result and names together. The other half works from
// the layout table: it builds the expected default block, and when two blocks differ it translates
// each reported offset into a field name. Words in a block are little-endian.
void record_lookup(void *ctx, const device_node *, const char *name, const void *, int)
{
	// A null name is kept as text, since building a std::string from a null pointer is undefined.
	static_cast<std::vector<std::string> *>(ctx)->push_back(name ? name : "(null)");
}

std::string with_byte(std::string name, size_t within)
{
	return within ? name + "+" + std::to_string(within) : name;
}

std::string hex2(unsigned int v)
{
	char buf[8];
	snprintf(buf, sizeof(buf), "0x%02x", v);
	return buf;
}
} // namespace

std::string fixture_path(const std::string &name)
{
	return std::string(QV7042_FIXTURE_DIR) + "/" + name;
}

chip_parse parse_blob(const dt_blob &blob, unsigned int mask)
{
	chip_parse p;
	int node = dt_choose_node(blob, "").offset;
	host_property_observer old_obs;
	void *old_ctx;
	host_set_property_observer(record_lookup, &p.looked_up, &old_obs, &old_ctx);
	p.r = parse_node(blob, node, mask);
	// The observer holds the address of p.looked_up, so it must be gone before p is returned.
	host_set_property_observer(old_obs, old_ctx);
	return p;
}

chip_parse parse_chip(const std::string &props, unsigned int mask)
{
	return parse_blob(compile_dts_text(chip_source(props)), mask);
}

chip_parse parse_fixture(const std::string &name, unsigned int mask)
{
	return parse_blob(dt_load(fixture_path(name)), mask);
}

std::string dts_bytes(const bytes &b)
{
	std::string s = "[";
	for (size_t i = 0; i < b.size(); i++) {
		char buf[4];
		snprintf(buf, sizeof(buf), "%02x", b[i]);
		s += (i ? " " : "") + std::string(buf);
	}
	return s + "]";
}

std::string dts_strings(const std::vector<std::string> &list)
{
	std::string s;
	for (size_t i = 0; i < list.size(); i++) {
		s += i ? ", \"" : "\"";
		for (char c : list[i]) {
			if (c == '\n')
				s += "\\n";
			else if (c == '"' || c == '\\')
				s += std::string("\\") + c;
			else
				s += c;
		}
		s += "\"";
	}
	return s;
}

// Neighbouring bytes step by 37 modulo 256, and the seed shifts the start and the places of the
// two fixed bytes: n = 33 with seed 100 puts 0x00 at 1 and 0xff at 2.
bytes pattern(size_t n, unsigned int seed)
{
	bytes b(n);
	for (size_t j = 0; j < n; j++)
		b[j] = (unsigned char)((seed * 61 + j * 37 + 11) & 0xff);
	// With one byte the two fixed values would share a place, and with n = 0 the remainder would
	// divide by zero.
	if (n > 1) {
		b[seed % n] = 0x00;
		b[(seed + 1) % n] = 0xff;
	}
	return b;
}

uint32_t le32(const bytes &b, size_t off)
{
	// Widened before the shift, because a byte of 0x80 or more shifted by 24 would not fit an int;
	// at() throws when the word runs past the end.
	return (uint32_t)b.at(off) | (uint32_t)b.at(off + 1) << 8 | (uint32_t)b.at(off + 2) << 16 |
	       (uint32_t)b.at(off + 3) << 24;
}

void put_le32(bytes &b, size_t off, uint32_t v)
{
	for (int i = 0; i < 4; i++)
		b.at(off + i) = (unsigned char)(v >> (8 * i));
}

const size_t block_size = layout_block_size();

bytes default_block()
{
	bytes b(block_size);
	for (const layout_row &w : word_layout_rows())
		put_le32(b, w.offset, w.def);
	return b;
}

std::string field_at(size_t off)
{
	const layout_row *f = layout_row_at(off);
	if (!f)
		return "past the end";
	size_t in = off - f->offset;
	// A set is one index byte followed by its data, so byte 5 of a set is .rx_fod+4.
	if (f->kind == layout_kind::set)
		return in == 0 ? std::string(f->field) + ".index"
			       : with_byte(std::string(f->field) + ".rx_fod", in - 1);
	if (f->kind != layout_kind::records)
		return with_byte(f->field, in);
	size_t r = in / f->record, inr = in % f->record;
	std::string rec = std::string(f->field) + "[" + std::to_string(r) + "]";
	// Members take four bytes each, but ask_mode_cfg is a single byte at 4 with three gap bytes
	// behind it: inr = 6 gives .gap+1.
	size_t m = inr / 4;
	if (std::string(f->members[m]) == "ask_mode_cfg")
		return inr == 4 ? rec + ".ask_mode_cfg" : with_byte(rec + ".gap", inr - 5);
	return with_byte(rec + "." + f->members[m], inr % 4);
}

::testing::AssertionResult blocks_equal(const bytes &expected, const bytes &actual)
{
	if (expected == actual)
		return ::testing::AssertionSuccess();
	auto fail = ::testing::AssertionFailure();
	if (expected.size() != actual.size())
		fail << "block size: expected " << expected.size() << ", actual " << actual.size() << "\n";
	int shown = 0;
	for (size_t i = 0; i < expected.size() && i < actual.size(); i++) {
		if (expected[i] == actual[i])
			continue;
		// The first 24 differences are listed; a 25th only adds the closing line.
		if (shown++ == 24) {
			fail << "  ... more bytes differ\n";
			break;
		}
		fail << "  offset " << i << " (" << field_at(i) << "): expected " << hex2(expected[i])
		     << ", actual " << hex2(actual[i]) << "\n";
	}
	return fail;
}

std::string tag_err(const std::string &body)
{
	return "<3>[E/wireless_qv7042_dts] " + body;
}

std::string tag_info(const std::string &body)
{
	return "<6>[I/wireless_qv7042_dts] " + body;
}

std::vector<std::string> tx_fod_and_size_lines(const bytes &th)
{
	std::vector<std::string> lines;
	// at() throws if th has fewer than 16 bytes; %x does not pad, so 5 is printed as 0x5.
	for (int k = 0; k < 16; k++) {
		char buf[64];
		snprintf(buf, sizeof(buf), "qv7042_parse_tx_fod_para: %d = 0x%x", k, th.at(k));
		lines.push_back(tag_info(buf));
	}
	lines.push_back(tag_info("qv7042_adsp_parse_dts size " + std::to_string(block_size)));
	return lines;
}

std::string join_lines(const std::vector<std::string> &lines)
{
	std::ostringstream s;
	for (const std::string &l : lines)
		s << "  " << l << "\n";
	return s.str();
}
