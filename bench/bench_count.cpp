// qv7042-bench-count CASE ITERATIONS: runs one benchmark body a fixed number of
// times inside qv7042_bench_measured(), so that valgrind's callgrind, told to
// collect only there, counts the instructions of the body and none of the
// set-up. Prints what reached the log sink and the allocator per iteration.
// qv7042-bench-count names: the node's path, then each property a parse finds
// on it, once, in the order first read (what fdtget is asked for).
#include "bench_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <stdexcept>

extern "C" {
#include <libfdt.h>
}

namespace {
enum bench_case { CASE_PARSE, CASE_PARSE_QUIET, CASE_READS, CASE_PARSE_BIG_TREE };

struct case_name {
	const char *name;
	bench_case which;
	unsigned int mask;
};

const case_name cases[] = {
	{ "parse", CASE_PARSE, 7 },
	{ "parse_quiet", CASE_PARSE_QUIET, 0 },
	{ "reads", CASE_READS, 0 },
	{ "parse_big_tree", CASE_PARSE_BIG_TREE, 0 },
};

int print_names()
{
	bench_tree board = bench_load_board();
	std::set<std::string> seen;

	printf("%s\n", bench_node_path(board).c_str());
	for (const std::string &name : bench_record_lookups(board)) {
		if (!seen.insert(name).second)
			continue;
		if (fdt_getprop(board.dtb.data(), board.node, name.c_str(), nullptr))
			printf("%s\n", name.c_str());
	}
	return 0;
}
} // namespace

// The only function callgrind collects in: keep it out of line and unrenamed.
extern "C" __attribute__((noinline)) long qv7042_bench_measured(bench_case which, long n,
								 device_node *np,
								 const std::vector<const char *> *names)
{
	long sum = 0;

	for (long i = 0; i < n; i++) {
		if (which == CASE_READS)
			sum += bench_reads_once(np, *names);
		else
			sum += bench_parse_once(np);
	}
	return sum;
}

int main(int argc, char **argv)
{
	if (argc == 2 && strcmp(argv[1], "names") == 0) {
		try {
			return print_names();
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
		fprintf(stderr, "usage: qv7042-bench-count parse|parse_quiet|reads|parse_big_tree "
				"ITERATIONS\n"
				"       qv7042-bench-count names\n");
		return 2;
	}

	try {
		bench_tree board = bench_load_board();
		bench_tree tree = c->which == CASE_PARSE_BIG_TREE ? bench_big_tree(board) : board;
		std::vector<std::string> recorded = bench_record_lookups(board);
		std::vector<const char *> names;
		for (const std::string &s : recorded)
			names.push_back(s.c_str());
		device_node np = tree.np();

		bench_begin(c->mask);
		long sum = qv7042_bench_measured(c->which, n, &np, &names);
		bench_counts counts = bench_counts_read();
		bench_end();
		if (c->which != CASE_READS && sum != 0) {
			fprintf(stderr, "qv7042-bench-count: error: %s: a parse failed\n", c->name);
			return 1;
		}
		printf("case=%s iterations=%ld dtb_bytes=%zu lookups=%zu lines_per_iteration=%g "
		       "allocs_per_iteration=%g frees_per_iteration=%g\n",
		       c->name, n, tree.dtb.size(), names.size(), (double)counts.lines / n,
		       (double)counts.allocs / n, (double)counts.frees / n);
	} catch (const std::exception &e) {
		fprintf(stderr, "qv7042-bench-count: error: set-up: %s\n", e.what());
		return 2;
	}
	return 0;
}
