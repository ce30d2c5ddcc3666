// The nodes of kernel/differential and the host's results on them: each node is
// decoded by decode_props from bytes a seeded generator makes (or from a fuzzer
// input of a corpus), parsed here, and written out for the kernel to parse too.
//
// differential_nodes --seed S --count N [--corpus DIR] --mask M NODES HOST
//
// The generator is SplitMix64 (Steele, Lea and Flood, 2014), written out below,
// with node i's stream seeded by S ^ ((i + 1) * 0xd1b54a32d192ed03): only 64-bit
// unsigned arithmetic, so the same seed gives the same nodes on any machine and
// with any C++ library (no std:: distribution, whose results the library chooses).
//
// NODES (little-endian): "QV7042ND", u32 count, then per node u32 index, u32
// property count, per property u32 name length, name, u32 value length, value.
// HOST: "QV7042HR", u32 count, then per node u32 index, i32 rc, u32 size, u32
// allocations, the 1104 bytes (zero when no block came back), u32 line count,
// per line u32 length and the line as "<L>text".
#include "prop_script.h"

#include "../host/host_env.h"
#include "../qv7042_adsp/qv7042_adsp.h"
#include "../tools/parse_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" {
#include <libfdt.h>
}

namespace {
struct splitmix64 {
	uint64_t state;

	uint64_t next()
	{
		uint64_t z = (state += 0x9e3779b97f4a7c15ull);
		z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
		z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
		return z ^ (z >> 31);
	}
	// n > 0; the slight bias of a modulus does not matter here, its sameness does.
	unsigned below(unsigned n) { return (unsigned)(next() % n); }
	bool one_in(unsigned n) { return below(n) == 0; }
	uint8_t byte() { return (uint8_t)next(); }
};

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

// Node i of a seed: every fourth node plain random bytes (any length up to 1 KiB),
// the others a run of records, half of them with FOD parameter groups first.
std::string node_bytes(uint64_t seed, uint64_t i)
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

bool read_file(const std::filesystem::path &p, std::string &out)
{
	std::ifstream in(p, std::ios::binary);
	if (!in)
		return false;
	out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	return !in.bad();
}

void put32(std::string &s, uint32_t v)
{
	for (int k = 0; k < 4; k++)
		s += (char)(v >> (8 * k));
}

void put_bytes(std::string &s, const std::string &b)
{
	put32(s, (uint32_t)b.size());
	s += b;
}

int usage()
{
	fprintf(stderr, "usage: differential_nodes --seed S --count N [--corpus DIR] --mask M "
			"NODES HOST\n");
	return 2;
}

bool number(const char *s, uint64_t &v)
{
	char *end;
	errno = 0;
	v = strtoull(s, &end, 0);
	return *s && !*end && errno == 0 && s[0] != '-';
}
} // namespace

int main(int argc, char **argv)
{
	uint64_t seed = 1, count = 0, mask = 7;
	std::string corpus;
	std::vector<std::string> outs;
	for (int a = 1; a < argc; a++) {
		std::string opt = argv[a];
		bool has_arg = a + 1 < argc;
		if (opt == "--seed" && has_arg) {
			if (!number(argv[++a], seed))
				return usage();
		} else if (opt == "--count" && has_arg) {
			if (!number(argv[++a], count))
				return usage();
		} else if (opt == "--mask" && has_arg) {
			if (!number(argv[++a], mask) || mask > 7)
				return usage();
		} else if (opt == "--corpus" && has_arg) {
			corpus = argv[++a];
		} else if (opt.rfind("--", 0) == 0) {
			return usage();
		} else {
			outs.push_back(opt);
		}
	}
	if (outs.size() != 2)
		return usage();

	// The corpus's files first, in name order, then the generated nodes.
	std::vector<std::string> inputs;
	if (!corpus.empty()) {
		std::error_code ec;
		std::vector<std::filesystem::path> files;
		for (const auto &e : std::filesystem::directory_iterator(corpus, ec))
			if (e.is_regular_file())
				files.push_back(e.path());
		if (ec) {
			fprintf(stderr, "differential_nodes: error: %s: %s\n", corpus.c_str(),
				ec.message().c_str());
			return 1;
		}
		std::sort(files.begin(), files.end());
		for (const auto &f : files) {
			std::string data;
			if (!read_file(f, data)) {
				fprintf(stderr, "differential_nodes: error: %s: cannot read\n",
					f.c_str());
				return 1;
			}
			inputs.push_back(std::move(data));
		}
	}
	for (uint64_t i = 0; i < count; i++)
		inputs.push_back(node_bytes(seed, i));

	std::string nodes = "QV7042ND", host = "QV7042HR";
	put32(nodes, (uint32_t)inputs.size());
	put32(host, (uint32_t)inputs.size());
	for (size_t i = 0; i < inputs.size(); i++) {
		const std::string &in = inputs[i];
		std::vector<fuzz_prop> props =
			decode_props(reinterpret_cast<const uint8_t *>(in.data()), in.size());
		put32(nodes, (uint32_t)i);
		put32(nodes, (uint32_t)props.size());
		for (const fuzz_prop &p : props) {
			put_bytes(nodes, p.name);
			put_bytes(nodes, p.value);
		}

		std::vector<char> dtb = build_dtb(props);
		device_node np{ dtb.data(), fdt_path_offset(dtb.data(), "/wlc") };
		parse_options o;
		o.log_mask = (unsigned)mask;
		parse_result r = parse_once(&np, o);
		put32(host, (uint32_t)i);
		put32(host, (uint32_t)r.rc);
		put32(host, r.size);
		put32(host, (uint32_t)r.allocs);
		std::string block(QV7042_ADSP_CONFIG_SIZE, '\0');
		if (r.block.size() == QV7042_ADSP_CONFIG_SIZE)
			memcpy(block.data(), r.block.data(), block.size());
		host += block;
		put32(host, (uint32_t)r.log.size());
		for (const std::string &line : r.log)
			put_bytes(host, line);
	}

	for (int k = 0; k < 2; k++) {
		const std::string &data = k == 0 ? nodes : host;
		std::ofstream out(outs[k], std::ios::binary | std::ios::trunc);
		out.write(data.data(), (std::streamsize)data.size());
		if (!out) {
			fprintf(stderr, "differential_nodes: error: %s: cannot write\n",
				outs[k].c_str());
			return 1;
		}
	}
	return 0;
}
