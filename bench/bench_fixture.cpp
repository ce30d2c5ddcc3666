// The benchmark's trees and measured bodies (see bench_fixture.h).
#include "bench_fixture.h"
#include "bench_seam.h"

#include "../qv7042_adsp/qv7042_dev_info.h"
#include "../qv7042_adsp/qv7042_log.h"
#include "../tools/input/dt_input.h"
#include "../tools/input/dt_util.h"
#include "../tools/node/node_choice.h"
#include "../tools/parse_run.h"
#include "../tests/common/trees.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>

extern "C" {
#include <libfdt.h>
}

namespace {
// libfdt returns negative error codes, while zero and node offsets pass. This lets bench_big_tree
// give it the result of a node search as well as plain status codes.
void check_fdt(int rc, const char *what)
{
	if (rc < 0)
		throw std::runtime_error(std::string("big tree: ") + what + ": " + fdt_strerror(rc));
}

// A node that looks like an ordinary device: compatible, reg, status and a
// block of data, about 290 bytes of structure each.
void add_filler(void *fdt, int i)
{
	// The index makes each name unique and matches reg: i = 1 gives filler@100100 with reg address
	// 0x100100 and size 0x100, so neighbouring ranges touch without overlapping.
	char name[32];
	unsigned char data[192];

	snprintf(name, sizeof(name), "filler@%x", 0x100000 + i * 0x100);
	for (size_t b = 0; b < sizeof(data); b++)
		data[b] = (unsigned char)(i + b);
	check_fdt(fdt_begin_node(fdt, name), "begin filler");
	check_fdt(fdt_property_string(fdt, "compatible", "example,filler"), "compatible");
	fdt32_t reg[2] = { cpu_to_fdt32(0x100000 + i * 0x100), cpu_to_fdt32(0x100) };
	check_fdt(fdt_property(fdt, "reg", reg, sizeof(reg)), "reg");
	check_fdt(fdt_property_string(fdt, "status", "okay"), "status");
	check_fdt(fdt_property(fdt, "example,data", data, sizeof(data)), "data");
	check_fdt(fdt_end_node(fdt), "end filler");
}

void count_line(void *ctx, int, const std::string &)
{
	++*static_cast<long *>(ctx);
}

void record_name(void *ctx, const device_node *, const char *name, const void *, int)
{
	bench_floor *f = static_cast<bench_floor *>(ctx);

	f->names.push_back(name);
	// The parse's own pointer, to its constant name: the replay then compares
	// the same bytes at the same addresses (strcmp's cost depends on both).
	f->lookups.push_back(name);
}

void record_line(void *ctx, int level, const std::string &text)
{
	static_cast<bench_floor *>(ctx)->lines.push_back(bench_line{ level, text });
}

// At file scope because count_line gets its address through sink_ctx and keeps writing to it until
// bench_end.
long lines_seen;
// What bench_begin set around the measured loop, for bench_end to put back.
parse_seam seam;

parse_options counting(unsigned int log_mask, long *lines)
{
	parse_options o;
	o.log_mask = log_mask;
	o.sink = count_line;
	o.sink_ctx = lines;
	return o;
}
} // namespace

bench_tree bench_load_board()
{
	bench_tree t;
	dt_blob blob = dt_load(QV7042_SOURCE_DIR "/examples/board.dts");
	// The offset is taken while blob still owns the data, and the seam is attached only once the
	// bytes are in t.dtb, since its node points into that buffer.
	t.node = dt_choose_node(blob, "").offset;
	t.dtb = std::move(blob.data);
	bench_attach_seam(t);
	return t;
}

bench_tree bench_big_tree(const bench_tree &board, int filler_nodes)
{
	// Room for 400 bytes a filler plus 64 KiB for the rest: 1,465,536 bytes for 3500 fillers. The
	// sequential-write calls can't grow the buffer; running out of room makes one of them fail and
	// check_fdt throw.
	std::vector<char> buf((size_t)filler_nodes * 400 + 64 * 1024);
	void *fdt = buf.data();
	const void *small = board.dtb.data();

	check_fdt(fdt_create(fdt, (int)buf.size()), "create");
	check_fdt(fdt_finish_reservemap(fdt), "reservemap");
	check_fdt(fdt_begin_node(fdt, ""), "root");
	check_fdt(fdt_property_string(fdt, "compatible", "example,big-board"), "root compatible");
	check_fdt(fdt_property_u32(fdt, "#address-cells", 1), "root cells");
	check_fdt(fdt_property_u32(fdt, "#size-cells", 1), "root cells");
	check_fdt(fdt_begin_node(fdt, "soc"), "soc");
	check_fdt(fdt_property_string(fdt, "compatible", "simple-bus"), "soc compatible");

	int i = 0;
	// The second filler loop carries on with the same i, so names stay unique: 3500 gives 0 to
	// 1749 before the chip's node and 1750 to 3499 after it.
	for (; i < filler_nodes / 2; i++)
		add_filler(fdt, i);

	check_fdt(fdt_begin_node(fdt, "i2c@a90000"), "i2c");
	check_fdt(fdt_property_string(fdt, "compatible", "example,i2c"), "i2c compatible");
	check_fdt(fdt_begin_node(fdt, fdt_get_name(small, board.node, nullptr)), "chip node");
	int prop;
	fdt_for_each_property_offset(prop, small, board.node) {
		const char *name;
		int len;
		const void *value = fdt_getprop_by_offset(small, prop, &name, &len);

		// When value is null, libfdt has put its negative error code in len.
		check_fdt(value ? 0 : len, "read board property");
		check_fdt(fdt_property(fdt, name, value, len), "copy board property");
	}
	check_fdt(fdt_end_node(fdt), "end chip node");
	check_fdt(fdt_end_node(fdt), "end i2c");

	for (; i < filler_nodes; i++)
		add_filler(fdt, i);
	check_fdt(fdt_end_node(fdt), "end soc");
	check_fdt(fdt_end_node(fdt), "end root");
	check_fdt(fdt_finish(fdt), "finish");
	// Cuts the spare room off, so dtb.size() reports the tree's real size. Shrinking a vector
	// doesn't reallocate, so fdt stays valid.
	buf.resize(fdt_totalsize(fdt));
	check_fdt(fdt_check_full(buf.data(), buf.size()), "check");

	bench_tree t;
	t.dtb = std::move(buf);
	// The node's offset here differs from board.node, so it is searched for again; -1 starts the
	// search at the root.
	t.node = fdt_node_offset_by_compatible(t.dtb.data(), -1, qv7042_compatible);
	check_fdt(t.node, "find chip node");
	bench_attach_seam(t);
	return t;
}

int bench_count_nodes(const bench_tree &tree)
{
	int n = 0;

	// Walks depth first until libfdt returns a negative offset. The big tree with 3500 fillers
	// gives 3504: those, the root, soc, i2c and the chip's node.
	for (int off = 0; off >= 0; off = fdt_next_node(tree.dtb.data(), off, nullptr))
		n++;
	return n;
}

std::string bench_node_path(const bench_tree &tree)
{
	std::string path;

	check_fdt(dt_node_path(tree.dtb.data(), tree.node, path), "node path");
	return path;
}

bench_floor bench_record_floor(const bench_tree &tree)
{
	bench_floor f;
	host_property_observer old_obs;
	void *old_ctx;
	parse_options o;
	o.log_mask = LOG_ERR | LOG_WARNING | LOG_INFO;
	o.sink = record_line;
	o.sink_ctx = &f;
	// The block is released here as the measured loop releases it, with no
	// copy: the loop then starts from the heap it had before it shared this
	// set-up, and counts the same instructions in malloc.
	o.keep_block = true;

	host_set_property_observer(record_name, &f, &old_obs, &old_ctx);
	parse_result r = parse_once(tree.np, o);
	// Put back before the checks below can throw, as the observer's context is the local f.
	host_set_property_observer(old_obs, old_ctx);
	kfree(r.para);
	if (r.rc != 0)
		throw std::runtime_error("recording parse returned " + std::to_string(r.rc));
	// bench_floor_once replays level 3 as KERN_ERR and everything else as KERN_INFO, so a line of
	// another level, such as 4, would be replayed wrongly.
	for (const bench_line &l : f.lines) {
		if (l.level != 3 && l.level != 6)
			throw std::runtime_error("recording parse: a line of level " +
						 std::to_string(l.level));
	}
	return f;
}

void bench_begin(unsigned int log_mask)
{
	lines_seen = 0;
	// The saved state has a single slot, so each bench_begin needs its bench_end before the next
	// one. Counts are read between the two.
	seam = parse_seam_enter(counting(log_mask, &lines_seen), nullptr);
}

bench_counts bench_counts_read()
{
	host_alloc_stats n = parse_seam_counts(seam);
	return bench_counts{ lines_seen, n.allocs, n.frees };
}

void bench_end()
{
	parse_seam_leave(seam);
}

qv7042_adsp_config *bench_parse_once(device_node *np)
{
	qv7042_adsp_config *cfg = nullptr;
	u32 size = 0;

	return qv7042_adsp_parse_dts(np, &cfg, &size) == 0 ? cfg : nullptr;
}

void *bench_reads_once(const device_node *np, const bench_floor &f)
{
	// of_get_property is an out-of-line call the compiler cannot drop.
	for (const char *name : f.lookups) {
		int len;
		of_get_property(np, name, &len);
	}
	return nullptr;
}

void *bench_floor_once(const device_node *np, const bench_floor &f, bool lines)
{
	void *record = qv7042_kzalloc(sizeof(qv7042_dev_info));
	void *block = qv7042_kzalloc(sizeof(qv7042_adsp_config));

	// Both allocations are tried before either is checked, so a single failure must release the
	// other block too.
	if (!record || !block) {
		kfree(record);
		kfree(block);
		return nullptr;
	}
	bench_reads_once(np, f);
	if (lines) {
		// The text goes through "%s" so that a percent sign in a recorded line is printed, not
		// taken as a format.
		for (const bench_line &l : f.lines)
			_printk(l.level == 3 ? KERN_ERR "%s" : KERN_INFO "%s", l.text.c_str());
	}
	kfree(record);
	return block;
}
