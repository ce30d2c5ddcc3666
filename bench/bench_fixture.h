// What the benchmark and the instruction counter share: the example board's
// node loaded once, what one parse of it does that any parse must (its
// look-ups, its two allocations, its lines), the same node inside a large
// tree, and the measured bodies themselves.
#ifndef BENCH_FIXTURE_H
#define BENCH_FIXTURE_H

#include "../host/host_env.h"
#include "../qv7042_adsp/qv7042_adsp.h"

#include <memory>
#include <string>
#include <vector>

// A DTB in memory, the chip's node in it, and that node as the seam linked
// into the program looks it up (bench_seam.h). Move-only: the seam's node
// points into the DTB's buffer, which a move keeps and a copy would not.
struct bench_tree {
	std::vector<char> dtb;
	int node = -1;
	std::shared_ptr<void> seam_node; // owns what np points at
	device_node *np = nullptr;

	bench_tree() = default;
	bench_tree(bench_tree &&) = default;
	bench_tree &operator=(bench_tree &&) = default;
	bench_tree(const bench_tree &) = delete;
	bench_tree &operator=(const bench_tree &) = delete;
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

// One line as the parse handed it to _printk: its level digit and its text.
struct bench_line {
	int level;
	std::string text;
};

// What one parse of a node did, watched through the seam, that every parse of
// that node must do: every name passed to of_get_property in call order,
// repeats included, and every line it wrote with the mask at 7.
struct bench_floor {
	std::vector<std::string> names;
	// The same names as the parse passed them: pointers to the module's
	// constant strings, which live as long as the program.
	std::vector<const char *> lookups;
	std::vector<bench_line> lines;
};
bench_floor bench_record_floor(const bench_tree &tree);

// Lines that reached the sink and allocations made, since the last reset.
struct bench_counts {
	long lines = 0;
	long allocs = 0;
	long frees = 0;
};

// Installs a sink that counts lines and drops them, sets the tag's mask, and
// clears the allocation counters: parse_once's set-up, entered once around the
// measured loop so that the loop itself holds nothing but the body.
// bench_counts_read() reports since then.
void bench_begin(unsigned int log_mask);
bench_counts bench_counts_read();
void bench_end();

// The measured bodies. Each returns the block it allocated (null when it
// allocates none or failed), for the caller to kfree outside the measured
// part, as the parse's caller frees the block it is handed.

// One whole parse; null when it failed.
qv7042_adsp_config *bench_parse_once(device_node *np);

// Only the look-ups of one parse, replayed; returns null.
void *bench_reads_once(const device_node *np, const bench_floor &f);

// The floor of a parse: its look-ups replayed, its two zero-filled
// allocations of the parse's own sizes, and the release of the working
// record; with lines, also one _printk a line of the parse's lines, their
// texts already formatted (a lower bound on what writing them costs).
void *bench_floor_once(const device_node *np, const bench_floor &f, bool lines);

#endif
