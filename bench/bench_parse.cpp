// Google Benchmark: what a parse of the example board's node costs, next to
// the bare property look-ups that the parse makes (the floor), with the log on
// and off, and with the node inside a large tree.
#include "bench_fixture.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {
bench_tree board, big;
std::vector<std::string> lookup_names;
std::vector<const char *> lookups;

void report_counts(benchmark::State &state, const bench_counts &c)
{
	using benchmark::Counter;
	state.counters["lines"] = Counter((double)c.lines, Counter::kAvgIterations);
	state.counters["allocs"] = Counter((double)c.allocs, Counter::kAvgIterations);
	state.counters["frees"] = Counter((double)c.frees, Counter::kAvgIterations);
}

void run_parse(benchmark::State &state, const bench_tree &tree, unsigned int mask)
{
	device_node np = tree.np();

	bench_begin(mask);
	for (auto _ : state) {
		int rc = bench_parse_once(&np);
		benchmark::DoNotOptimize(rc);
		if (rc != 0) {
			state.SkipWithError("qv7042_adsp_parse_dts failed");
			break;
		}
	}
	report_counts(state, bench_counts_read());
	bench_end();
}

void BM_parse(benchmark::State &state)
{
	run_parse(state, board, 7);
}

void BM_parse_quiet(benchmark::State &state)
{
	run_parse(state, board, 0);
}

void BM_reads(benchmark::State &state)
{
	device_node np = board.np();

	for (auto _ : state)
		benchmark::DoNotOptimize(bench_reads_once(&np, lookups));
	state.counters["lookups"] = (double)lookups.size();
}

void BM_parse_big_tree(benchmark::State &state)
{
	run_parse(state, big, 0);
}

BENCHMARK(BM_parse);
BENCHMARK(BM_parse_quiet);
BENCHMARK(BM_reads);
BENCHMARK(BM_parse_big_tree);
} // namespace

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	try {
		board = bench_load_board();
		big = bench_big_tree(board);
		lookup_names = bench_record_lookups(board);
	} catch (const std::exception &e) {
		fprintf(stderr, "qv7042-bench: error: set-up: %s\n", e.what());
		return 2;
	}
	for (const std::string &n : lookup_names)
		lookups.push_back(n.c_str());
	benchmark::AddCustomContext("board_dtb_bytes", std::to_string(board.dtb.size()));
	benchmark::AddCustomContext("big_tree_dtb_bytes", std::to_string(big.dtb.size()));
	benchmark::AddCustomContext("big_tree_nodes", std::to_string(bench_count_nodes(big)));
	benchmark::AddCustomContext("lookups_per_parse", std::to_string(lookups.size()));
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
