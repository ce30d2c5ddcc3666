// Google Benchmark: what a parse of the example board's node costs, next to
// its floor (what any parse of it must do: the look-ups, the two allocations,
// at mask 7 the lines) and next to the bare look-ups, with the log on and off,
// and with the node inside a large tree. Built once per seam (bench_seam.h).
#include "bench_fixture.h"
#include "bench_seam.h"

#include "../include/kernel/kernel_env.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {
bench_tree board, big;
bench_floor floor_of_board;

void report_counts(benchmark::State &state, const bench_counts &c)
{
	using benchmark::Counter;
	state.counters["lines"] = Counter((double)c.lines, Counter::kAvgIterations);
	state.counters["allocs"] = Counter((double)c.allocs, Counter::kAvgIterations);
	state.counters["frees"] = Counter((double)c.frees, Counter::kAvgIterations);
}

// Times the body alone, each call on its own clock: the block it returns is
// freed outside the timed part, as the parse's caller frees it.
template <typename Body>
void run_timed(benchmark::State &state, unsigned int mask, bool allocates, Body body)
{
	using clock = std::chrono::steady_clock;

	bench_begin(mask);
	for (auto _ : state) {
		clock::time_point start = clock::now();
		void *block = body();
		clock::time_point end = clock::now();
		state.SetIterationTime(std::chrono::duration<double>(end - start).count());
		if (allocates && !block) {
			state.SkipWithError("the body failed");
			break;
		}
		kfree(block);
	}
	report_counts(state, bench_counts_read());
	bench_end();
}

void run_parse(benchmark::State &state, const bench_tree &tree, unsigned int mask)
{
	run_timed(state, mask, true, [&] { return (void *)bench_parse_once(tree.np); });
}

void run_floor(benchmark::State &state, unsigned int mask)
{
	run_timed(state, mask, true,
		  [&] { return bench_floor_once(board.np, floor_of_board, mask != 0); });
}

void BM_parse(benchmark::State &state)
{
	run_parse(state, board, 7);
}

void BM_parse_quiet(benchmark::State &state)
{
	run_parse(state, board, 0);
}

void BM_floor(benchmark::State &state)
{
	run_floor(state, 7);
}

void BM_floor_quiet(benchmark::State &state)
{
	run_floor(state, 0);
}

void BM_reads(benchmark::State &state)
{
	run_timed(state, 0, false, [&] { return bench_reads_once(board.np, floor_of_board); });
	state.counters["lookups"] = (double)floor_of_board.lookups.size();
}

void BM_parse_big_tree(benchmark::State &state)
{
	run_parse(state, big, 0);
}

BENCHMARK(BM_parse)->UseManualTime();
BENCHMARK(BM_parse_quiet)->UseManualTime();
BENCHMARK(BM_floor)->UseManualTime();
BENCHMARK(BM_floor_quiet)->UseManualTime();
BENCHMARK(BM_reads)->UseManualTime();
BENCHMARK(BM_parse_big_tree)->UseManualTime();
} // namespace

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	try {
		board = bench_load_board();
		big = bench_big_tree(board);
		floor_of_board = bench_record_floor(board);
	} catch (const std::exception &e) {
		fprintf(stderr, "qv7042-bench: error: set-up: %s\n", e.what());
		return 2;
	}
	benchmark::AddCustomContext("seam", bench_seam_name);
	benchmark::AddCustomContext("board_dtb_bytes", std::to_string(board.dtb.size()));
	benchmark::AddCustomContext("big_tree_dtb_bytes", std::to_string(big.dtb.size()));
	benchmark::AddCustomContext("big_tree_nodes", std::to_string(bench_count_nodes(big)));
	benchmark::AddCustomContext("lookups_per_parse",
				    std::to_string(floor_of_board.lookups.size()));
	benchmark::AddCustomContext("lines_per_parse", std::to_string(floor_of_board.lines.size()));
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
