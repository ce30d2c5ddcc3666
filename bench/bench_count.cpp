// qv7042-bench-count CASE ITERATIONS: runs one benchmark body a fixed number of
// times, each run inside qv7042_bench_measured(), so that valgrind's callgrind,
// told to collect only there, counts the instructions of the body and none of
// the set-up, nor the free of the block the body hands back (the parse's
// caller's work). Prints what reached the log sink and the allocator per
// iteration. Built once per seam (bench_seam.h).
// qv7042-bench-count names: the node's path, then each property a parse finds
// on it, once, in the order first read (what fdtget is asked for).
// qv7042-bench-count parse-output: what one parse of the board hands back and
// says through this program's seam, its block in hex and its lines, so that
// the two seams can be shown to run the same parse.
#include "bench_fixture.h"
#include "bench_seam.h"

#include "../include/kernel/kernel_env.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <stdexcept>

extern "C" {
#include <libfdt.h>
}

namespace {
enum bench_case { CASE_PARSE, CASE_FLOOR, CASE_READS };

struct case_name {
	const char *name;
	bench_case which;
	unsigned int mask;
	bool big_tree;
};

const case_name cases[] = {
	{ "parse", CASE_PARSE, 7, false },
	{ "parse_quiet", CASE_PARSE, 0, false },
	{ "floor", CASE_FLOOR, 7, false },
	{ "floor_quiet", CASE_FLOOR, 0, false },
	{ "reads", CASE_READS, 0, false },
	{ "parse_big_tree", CASE_PARSE, 0, true },
};

int print_names()
{
	bench_tree board = bench_load_board();
	std::set<std::string> seen;

	printf("%s\n", bench_node_path(board).c_str());
	for (const std::string &name : bench_record_floor(board).names) {
		if (!seen.insert(name).second)
			continue;
		if (fdt_getprop(board.dtb.data(), board.node, name.c_str(), nullptr))
			printf("%s\n", name.c_str());
	}
	return 0;
}
int print_parse_output()
{
	bench_tree board = bench_load_board();
	bench_floor f = bench_record_floor(board);
	qv7042_adsp_config *cfg = bench_parse_once(board.np);

	if (!cfg)
		throw std::runtime_error("the parse failed");
	const unsigned char *b = reinterpret_cast<const unsigned char *>(cfg);
	for (size_t i = 0; i < sizeof(*cfg); i++)
		printf("%02x%s", b[i], i % 16 == 15 ? "\n" : " ");
	kfree(cfg);
	for (const bench_line &l : f.lines)
		printf("<%d>%s\n", l.level, l.text.c_str());
	for (const std::string &n : f.names)
		printf("look-up %s\n", n.c_str());
	return 0;
}
} // namespace

// The only function callgrind collects in: keep it out of line and unrenamed.
extern "C" __attribute__((noinline)) void *qv7042_bench_measured(const case_name *c,
								  device_node *np,
								  const bench_floor *f)
{
	switch (c->which) {
	case CASE_PARSE:
		return bench_parse_once(np);
	case CASE_FLOOR:
		return bench_floor_once(np, *f, c->mask != 0);
	case CASE_READS:
		break;
	}
	return bench_reads_once(np, *f);
}

int main(int argc, char **argv)
{
	if (argc == 2 && (strcmp(argv[1], "names") == 0 || strcmp(argv[1], "parse-output") == 0)) {
		try {
			return strcmp(argv[1], "names") == 0 ? print_names() : print_parse_output();
		} catch (const std::exception &e) {
			fprintf(stderr, "qv7042-bench-count: error: set-up: %s\n", e.what());
			return 2;
		}
	}

	const case_name *c = nullptr;
	long n = argc == 3 ? strtol(argv[2], nullptr, 10) : 0;

	for (const case_name &k : cases) {
		if (argc == 3 && strcmp(argv[1], k.name) == 0)
			c = &k;
	}
	if (!c || n < 1) {
		fprintf(stderr, "usage: qv7042-bench-count "
				"parse|parse_quiet|floor|floor_quiet|reads|parse_big_tree ITERATIONS\n"
				"       qv7042-bench-count names|parse-output\n");
		return 2;
	}

	try {
		bench_tree board = bench_load_board();
		bench_tree big;
		if (c->big_tree)
			big = bench_big_tree(board);
		const bench_tree &tree = c->big_tree ? big : board;
		bench_floor f = bench_record_floor(board);
		long failed = 0;

		bench_begin(c->mask);
		for (long i = 0; i < n; i++) {
			void *block = qv7042_bench_measured(c, tree.np, &f);
			failed += c->which != CASE_READS && !block;
			kfree(block);
		}
		bench_counts counts = bench_counts_read();
		bench_end();
		if (failed) {
			fprintf(stderr, "qv7042-bench-count: error: %s: %ld of %ld runs failed\n",
				c->name, failed, n);
			return 1;
		}
		printf("case=%s seam=%s iterations=%ld dtb_bytes=%zu lookups=%zu "
		       "lines_per_iteration=%g allocs_per_iteration=%g frees_per_iteration=%g\n",
		       c->name, bench_seam_name, n, tree.dtb.size(), f.lookups.size(),
		       (double)counts.lines / n, (double)counts.allocs / n, (double)counts.frees / n);
	} catch (const std::exception &e) {
		fprintf(stderr, "qv7042-bench-count: error: set-up: %s\n", e.what());
		return 2;
	}
	return 0;
}
