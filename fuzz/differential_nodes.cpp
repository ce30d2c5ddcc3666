// The nodes of kernel/differential and the host's results on them: each node is
// decoded by decode_props from bytes a seeded generator makes (or from a fuzzer
// input of a corpus), parsed here, and written out for the kernel to parse too.
//
// differential_nodes --seed S --count N [--corpus DIR] --mask M NODES HOST
//
// The same seed gives the same nodes on any machine (differential_gen.h).
//
// NODES (little-endian): "QV7042ND", u32 count, then per node u32 index, u32
// property count, per property u32 name length, name, u32 value length, value.
// HOST: "QV7042HR", u32 count, then per node u32 index, i32 rc, u32 size, u32
// allocations, the block's QV7042_ADSP_CONFIG_SIZE bytes (zero when no block came
// back), u32 line count, per line u32 length and the line as "<L>text".
#include "differential_gen.h"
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

	// The corpus's files first, in name order, then the generated nodes. Each
	// node is written as it is made, so a long run needs little memory here.
	std::vector<std::filesystem::path> files;
	if (!corpus.empty()) {
		std::error_code ec;
		for (const auto &e : std::filesystem::directory_iterator(corpus, ec))
			if (e.is_regular_file())
				files.push_back(e.path());
		if (ec) {
			fprintf(stderr, "differential_nodes: error: %s: %s\n", corpus.c_str(),
				ec.message().c_str());
			return 1;
		}
		std::sort(files.begin(), files.end());
	}
	const uint64_t total = files.size() + count;
	if (total > UINT32_MAX)
		return usage();

	std::ofstream out[2];
	for (int k = 0; k < 2; k++) {
		out[k].open(outs[k], std::ios::binary | std::ios::trunc);
		std::string head = k == 0 ? "QV7042ND" : "QV7042HR";
		put32(head, (uint32_t)total);
		out[k].write(head.data(), (std::streamsize)head.size());
	}
	for (uint64_t i = 0; i < total; i++) {
		std::string in;
		if (i < files.size()) {
			if (!read_file(files[i], in)) {
				fprintf(stderr, "differential_nodes: error: %s: cannot read\n",
					files[i].c_str());
				return 1;
			}
		} else {
			in = differential_node_bytes(seed, i - files.size());
		}
		std::vector<fuzz_prop> props =
			decode_props(reinterpret_cast<const uint8_t *>(in.data()), in.size());
		std::string nodes, host;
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
		out[0].write(nodes.data(), (std::streamsize)nodes.size());
		out[1].write(host.data(), (std::streamsize)host.size());
	}

	for (int k = 0; k < 2; k++) {
		out[k].close();
		if (!out[k]) {
			fprintf(stderr, "differential_nodes: error: %s: cannot write\n",
				outs[k].c_str());
			return 1;
		}
	}
	return 0;
}
