// What the benchmark and the instruction counter share: the example board's
// node loaded once, the list of look-ups a parse makes, the same node inside a
// large tree, and the measured bodies themselves.
#ifndef BENCH_FIXTURE_H
#define BENCH_FIXTURE_H

#include "../host/host_env.h"

#include <string>
#include <vector>

// A DTB in memory and the chip's node in it.
struct bench_tree {
	std::vector<char> dtb;
	int node = -1;
	device_node np() const { return device_node{ dtb.data(), node }; }
};

// examples/board.dts compiled with dtc, and its node compatible with "qv7042,adsp".
bench_tree bench_load_board();

// The same node, with every property, placed among filler_nodes other nodes
// (half before it, half after) in one tree of about 1 MB for 3500 fillers.
bench_tree bench_big_tree(const bench_tree &board, int filler_nodes = 3500);

// Number of nodes in the tree, the root included.
int bench_count_nodes(const bench_tree &tree);

// The node's full path, e.g. "/soc/i2c@a90000/wireless-charger@3b".
std::string bench_node_path(const bench_tree &tree);

// Every name that one parse passes to of_get_property, in call order, repeats
// included, as the host's property observer saw them.
std::vector<std::string> bench_record_lookups(const bench_tree &tree);

// Lines that reached the sink and allocations made, since the last reset.
struct bench_counts {
	long lines = 0;
	long allocs = 0;
	long frees = 0;
};

// Installs a sink that counts lines and drops them, sets the tag's mask, and
// clears the allocation counters: parse_once's set-up, entered once around the
// measured loop so that the loop itself holds nothing but the parse.
// bench_counts_read() reports since then.
void bench_begin(unsigned int log_mask);
bench_counts bench_counts_read();
void bench_end();

// One whole parse; the block is freed. Returns the parse's result.
int bench_parse_once(device_node *np);

// Only the look-ups of one parse, replayed; returns a value built from the
// results so that nothing can be optimised away.
long bench_reads_once(const device_node *np, const std::vector<const char *> &names);

#endif
