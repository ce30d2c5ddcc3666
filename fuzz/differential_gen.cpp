// The seeded generator of kernel/differential's nodes (differential_gen.h).
#include "differential_gen.h"

#include "prop_script.h"

#include <cstring>

namespace {
// Lengths a value tends to have where the parse reads it: around a cell, the
// eight-byte LDO and wiring arrays, the seven dummy bytes, the 16 TX FOD bytes and
// the 30 of an RX FOD set.
const unsigned edge_lengths[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 29, 30, 31, 32 };
constexpr unsigned edge_length_count = sizeof(edge_lengths) / sizeof(edge_lengths[0]);
// Where decode_props's dictionary keeps its version texts and set names: index 0
// is the accepted version, the nine set names follow the 25 version texts.
constexpr unsigned dict_version = 0, dict_sets = 25, dict_set_count = 9;
// A selector byte past the dictionary is a literal text.
constexpr unsigned dict_span = 96;

void put16(std::string &s, unsigned v)
{
	s += (char)(v & 0xff);
	s += (char)(v >> 8);
}

void put_random(std::string &s, splitmix64 &g, unsigned n)
{
	for (unsigned i = 0; i < n; i++)
		s += (char)g.byte();
}

// One record in decode_props's format, its choices leaning to what the parse
// reads: its own names, the lengths it reads, the version and set names first
// in a string list. Every kind of record and value still occurs.
void record(std::string &s, splitmix64 &g)
{
	unsigned r = g.below(100);
	unsigned sel = r < 70 ? g.below((unsigned)fuzz_known_name_count)
		       : r < 85 ? (unsigned)fuzz_known_name_count +
					  g.below(244 - (unsigned)fuzz_known_name_count)
		       : r < 95 ? 244 + g.below(11)
				: 255;
	s += (char)sel;
	if (sel == 255) {
		unsigned n = g.below(24);
		s += (char)n;
		put_random(s, g, n);
	}
	unsigned kind = g.below(4) | (g.byte() & 0xfc);
	s += (char)kind;
	switch (kind & 3) {
	case 0: {
		unsigned n = g.one_in(8) ? g.below(300) : edge_lengths[g.below(edge_length_count)];
		put16(s, n);
		put_random(s, g, n);
		break;
	}
	case 1: {
		unsigned n = g.one_in(10) ? g.below(90) : g.below(12);
		s += (char)n;
		for (unsigned i = 0; i < n; i++) {
			unsigned w = i == 0 && g.one_in(2) ? dict_version
				     : g.one_in(2)	   ? dict_sets + g.below(dict_set_count)
							   : g.below(dict_span);
			if (g.one_in(12))
				w = 200 + g.below(56); // past the dictionary: literal text
			s += (char)w;
			if (w >= dict_span) {
				unsigned len = g.below(40);
				s += (char)len;
				put_random(s, g, len);
			}
		}
		break;
	}
	case 2: {
		unsigned n = g.below(12);
		s += (char)n;
		put_random(s, g, 4 * n);
		break;
	}
	default:
		break;
	}
}

// A string-list record of the FOD parameter groups' property (chance alone
// rarely makes one that the parse reads past its version): rows of a version
// and four set names, mostly the accepted ones, sometimes any dictionary entry
// or literal text, and not always a whole number of rows.
void group_record(std::string &s, splitmix64 &g)
{
	size_t sel = 0;
	while (sel < fuzz_known_name_count && strcmp(fuzz_known_name(sel), "fod_para_group"))
		sel++;
	s += (char)sel;
	s += (char)(1 | (g.one_in(6) ? 0x80 : 0) | (g.byte() & 0x7c));
	unsigned rows = 1 + g.below(g.one_in(8) ? 16 : 5);
	unsigned n = 5 * rows;
	if (g.one_in(5))
		n = n - 4 + g.below(8);
	s += (char)n;
	for (unsigned i = 0; i < n; i++) {
		unsigned w = i % 5 == 0 ? (g.one_in(3) ? g.below(dict_sets) : dict_version)
					: dict_sets + g.below(dict_set_count);
		if (g.one_in(10))
			w = g.below(256);
		s += (char)w;
		if (w >= dict_span) {
			unsigned len = g.below(40);
			s += (char)len;
			put_random(s, g, len);
		}
	}
}

} // namespace

// Node i of a seed: every fourth node plain random bytes (any length up to 1 KiB),
// the others a run of records, half of them with FOD parameter groups first.
std::string differential_node_bytes(uint64_t seed, uint64_t i)
{
	splitmix64 g{ seed ^ ((i + 1) * 0xd1b54a32d192ed03ull) };
	std::string s;
	if (g.one_in(4)) {
		put_random(s, g, g.below(1025));
		return s;
	}
	if (g.one_in(2))
		group_record(s, g);
	unsigned n = 1 + g.below(40);
	for (unsigned k = 0; k < n; k++)
		record(s, g);
	return s;
}
