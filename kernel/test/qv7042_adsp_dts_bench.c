// SPDX-License-Identifier: GPL-2.0
/* qv7042_adsp_dts_bench: what a parse costs inside a booted kernel, next to its
 * floor (what any parse of the node must do: the look-ups, the two zeroed
 * allocations, the free of the working record and, at mask 7, one _printk a
 * line) and next to the bare look-ups, with the log mask at 0 and at 7.
 * Loaded only by the benchmark; it reports in debugfs and fails no run.
 */
#include <linux/debugfs.h>
#include <linux/kallsyms.h>
#include <linux/kprobes.h>
#include <linux/ktime.h>
#include <linux/uaccess.h>
#include <linux/module.h>
#include <linux/of.h>
#include <linux/sched.h>
#include <linux/slab.h>
#include <linux/sort.h>

#include "qv7042_adsp/qv7042_adsp.h"
#include "include/dts/tarvel.h"
#include "qv7042_test_log_tag.h"

#define MARK "qv7042_bench: "
#define QV7042_COMPATIBLE "qv7042,adsp"
#define MAX_LOOKUPS 256
#define MAX_LINES 64
#define LINE_LEN 256
/* The longest byte array the reader replay takes. */
#define SCRATCH_BYTES 64

/* Runs of each case a round, and the rounds. */
static unsigned int loops = 2000;
module_param(loops, uint, 0444);
static unsigned int rounds = 9;
module_param(rounds, uint, 0444);

static struct device_node *bench_np;
static const char *lookups[MAX_LOOKUPS];
static int n_lookups;
/* The sizes of the parse's two allocations, in its order. */
static size_t alloc_sizes[2];
static int n_allocs;
/* The parse's lines as _printk formatted them, level header included. */
static char lines[MAX_LINES][LINE_LEN];
static int n_lines;
static bool lines_overflowed;
/* Each reader call of the recorded parse on the node: which reader, its tag,
 * the property, and its last argument (default, length or index) or, for the
 * count, the rows and columns.
 */
enum reader { READ_U32, READ_U8_ARRAY, READ_COUNT_STRINGS, READ_STRING_INDEX, N_READERS };
struct reader_call {
	enum reader which;
	const char *tag, *name;
	u64 a, b;
};
static struct reader_call reader_calls[MAX_LOOKUPS];
static int n_reader_calls;
static bool readers_overflowed;
static bool recording;
static struct task_struct *recorder;
static char result[1024];
static struct debugfs_blob_wrapper result_blob = { result, 0 };
static struct dentry *dir;

static bool recording_here(void)
{
	return recording && current == recorder;
}

/* During the one recorded parse, every of_get_property call on the chip node
 * from this task, in order: the names a parse looks up, repeats included.
 */
static int record_lookup(struct kprobe *p, struct pt_regs *regs)
{
	if (recording_here() && (struct device_node *)regs->regs[0] == bench_np &&
	    n_lookups < MAX_LOOKUPS)
		lookups[n_lookups++] = (const char *)regs->regs[1];
	return 0;
}

/* The size of each allocation the parse asks its wrapper for. */
static int record_alloc(struct kprobe *p, struct pt_regs *regs)
{
	if (recording_here() && n_allocs < (int)ARRAY_SIZE(alloc_sizes))
		alloc_sizes[n_allocs] = regs->regs[0];
	if (recording_here())
		n_allocs++;
	return 0;
}

/* Each line the parse writes, formatted here once so that the floor can hand
 * _printk the finished text. The arm64 calling convention passes a variadic
 * call's first seven arguments after the format in x1 to x7, as for any other
 * call, and the parse's formats take at most six, so the registers are the
 * arguments.
 */
static int record_line(struct kprobe *p, struct pt_regs *regs)
{
	if (!recording_here())
		return 0;
	if (n_lines == MAX_LINES) {
		lines_overflowed = true;
		return 0;
	}
	snprintf(lines[n_lines++], LINE_LEN, (const char *)regs->regs[0], regs->regs[1],
		 regs->regs[2], regs->regs[3], regs->regs[4], regs->regs[5], regs->regs[6],
		 regs->regs[7]);
	return 0;
}

static int record_reader(struct kprobe *p, struct pt_regs *regs);

/* The readers are called through the addresses their probes resolve: the
 * benchmark links against the parse alone, as modpost records it.
 */
static struct kprobe reader_probes[N_READERS] = {
	[READ_U32] = { .symbol_name = "tarvel_read_u32", .pre_handler = record_reader },
	[READ_U8_ARRAY] = { .symbol_name = "tarvel_read_u8_array", .pre_handler = record_reader },
	[READ_COUNT_STRINGS] = { .symbol_name = "tarvel_read_count_strings",
				 .pre_handler = record_reader },
	[READ_STRING_INDEX] = { .symbol_name = "tarvel_read_string_index",
				.pre_handler = record_reader },
};
static typeof(&tarvel_read_u32) read_u32;
static typeof(&tarvel_read_u8_array) read_u8_array;
static typeof(&tarvel_read_count_strings) read_count_strings;
static typeof(&tarvel_read_string_index) read_string_index;

/* Arguments: x0 the tag, x1 the node, x2 the name, then the destination and
 * default (u32), destination and length (u8 array), rows and columns
 * (count), index and destination (string index).
 */
static int record_reader(struct kprobe *p, struct pt_regs *regs)
{
	struct reader_call *c;

	if (!recording_here() || (struct device_node *)regs->regs[1] != bench_np)
		return 0;
	if (n_reader_calls == MAX_LOOKUPS) {
		readers_overflowed = true;
		return 0;
	}
	c = &reader_calls[n_reader_calls++];
	c->which = p - reader_probes;
	c->tag = (const char *)regs->regs[0];
	c->name = (const char *)regs->regs[2];
	switch (c->which) {
	case READ_U32:
	case READ_U8_ARRAY:
		c->a = regs->regs[4];
		break;
	case READ_COUNT_STRINGS:
		c->a = regs->regs[3];
		c->b = regs->regs[4];
		break;
	default:
		c->a = regs->regs[3];
		break;
	}
	return 0;
}

static struct kprobe lookup_probe = {
	.symbol_name = "of_get_property",
	.pre_handler = record_lookup,
};
static struct kprobe alloc_probe = {
	.symbol_name = "qv7042_kzalloc",
	.pre_handler = record_alloc,
};
static struct kprobe line_probe = {
	.symbol_name = "_printk",
	.pre_handler = record_line,
};
static struct kprobe *probes[] = { &lookup_probe, &alloc_probe, &line_probe,
				   &reader_probes[READ_U32], &reader_probes[READ_U8_ARRAY],
				   &reader_probes[READ_COUNT_STRINGS],
				   &reader_probes[READ_STRING_INDEX] };

/* Where the parse's log tag lies (qv7042_test_log_tag.h); only its mask is touched here. */
static unsigned long data_base, tag_off;
module_param(data_base, ulong, 0444);
module_param(tag_off, ulong, 0444);

static int parse_once(void)
{
	struct qv7042_adsp_config *block = NULL;
	u32 size = 0;
	int rc = qv7042_adsp_parse_dts(bench_np, &block, &size);

	kfree(block);
	return rc;
}

static void replay_lookups(void)
{
	int j, len;

	/* of_get_property is an out-of-line call the compiler cannot drop. */
	for (j = 0; j < n_lookups; j++)
		of_get_property(bench_np, lookups[j], &len);
}

/* The recorded reader calls made again, each into a scratch destination: the
 * look-ups and what the readers do with what they find.
 */
static void replay_readers(void)
{
	u8 bytes[SCRATCH_BYTES];
	const char *text;
	u32 word;
	int j;

	for (j = 0; j < n_reader_calls; j++) {
		const struct reader_call *c = &reader_calls[j];

		switch (c->which) {
		case READ_U32:
			read_u32(c->tag, bench_np, c->name, &word, c->a);
			break;
		case READ_U8_ARRAY:
			read_u8_array(c->tag, bench_np, c->name, bytes, c->a);
			break;
		case READ_COUNT_STRINGS:
			read_count_strings(c->tag, bench_np, c->name, c->a, c->b);
			break;
		default:
			read_string_index(c->tag, bench_np, c->name, c->a, &text);
			break;
		}
	}
}

/* The floor of one parse: its look-ups, its two allocations and the release
 * of the working record; with print, one _printk a line of its lines, whose
 * text needs no more formatting. Returns the block, or NULL.
 */
static void *floor_once(bool print, bool readers)
{
	/* The module's own call, with the sizes it passed. */
	void *record = kzalloc(alloc_sizes[0], GFP_KERNEL);
	void *block = kzalloc(alloc_sizes[1], GFP_KERNEL);
	int j;

	if (!record || !block) {
		kfree(record);
		kfree(block);
		return NULL;
	}
	if (readers)
		replay_readers();
	else
		replay_lookups();
	if (print)
		for (j = 0; j < n_lines; j++)
			_printk("%s", lines[j]);
	kfree(record);
	return block;
}

/* The measured cases, in the order of a round; the mask is set before each.
 * READERS0 is the floor with the reader calls in place of the bare look-ups:
 * between the floor and the parse, it tells the readers' part from the rest.
 */
enum bench_case { PARSE0, FLOOR0, READS, PARSE7, FLOOR7, READERS0, N_CASES };
static const u32 case_mask[N_CASES] = { 0, 0, 0, 7, 7, 0 };

/* One run of a case; *block gets what the caller frees outside the timed
 * part, as the parse's caller frees the block it is handed.
 */
static bool run_case(enum bench_case c, void **block)
{
	struct qv7042_adsp_config *cfg = NULL;
	u32 size = 0;

	*block = NULL;
	switch (c) {
	case PARSE0:
	case PARSE7:
		if (qv7042_adsp_parse_dts(bench_np, &cfg, &size))
			return false;
		*block = cfg;
		return true;
	case FLOOR0:
	case FLOOR7:
	case READERS0:
		*block = floor_once(c == FLOOR7, c == READERS0);
		return *block != NULL;
	default:
		replay_lookups();
		return true;
	}
}

/* One round: loops runs of every case, the cases taking turns run by run so
 * that a slow spell of the machine falls on all of them alike; each run timed
 * on its own. t[c] gets case c's total; false when a run failed.
 */
static bool time_round(struct qv7042_test_tag *tag, u64 *t)
{
	unsigned int i;
	void *block;
	u64 start;
	bool ok;
	int c;

	for (c = 0; c < N_CASES; c++)
		t[c] = 0;
	for (i = 0; i < loops; i++) {
		for (c = 0; c < N_CASES; c++) {
			WRITE_ONCE(tag->level, case_mask[c]);
			start = ktime_get_ns();
			ok = run_case(c, &block);
			t[c] += ktime_get_ns() - start;
			kfree(block);
			if (!ok)
				return false;
		}
		if (!(i % 64))
			cond_resched();
	}
	return true;
}

static int cmp_u64(const void *a, const void *b)
{
	u64 x = *(const u64 *)a, y = *(const u64 *)b;

	return x < y ? -1 : x > y;
}

static u64 median(u64 *v, unsigned int n)
{
	sort(v, n, sizeof(*v), cmp_u64, NULL);
	return v[n / 2];
}

/* ratio × 1000 of two medians, rounded */
static u64 permille(u64 a, u64 b)
{
	return b ? div64_u64(a * 1000 + b / 2, b) : 0;
}


static int run_bench(struct qv7042_test_tag *tag)
{
	u32 saved = READ_ONCE(tag->level);
	u64 *t[N_CASES], *all, *round, med[N_CASES], ratio[8];
	/* per-round ratios to the floor, mask 0 and 7: the least and the most */
	u64 lo[2] = { U64_MAX, U64_MAX }, hi[2] = { 0, 0 }, q;
	unsigned int r;
	int c, rc = 0;

	all = kcalloc((rounds + 1) * N_CASES, sizeof(u64), GFP_KERNEL);
	if (!all)
		return -ENOMEM;
	for (c = 0; c < N_CASES; c++)
		t[c] = all + c * rounds;
	round = all + N_CASES * rounds;
	for (r = 0; r < rounds && !rc; r++) {
		if (!time_round(tag, round)) {
			rc = -EIO;
			break;
		}
		for (c = 0; c < N_CASES; c++)
			t[c][r] = round[c];
		for (c = 0; c < 2; c++) {
			q = permille(t[c ? PARSE7 : PARSE0][r], t[c ? FLOOR7 : FLOOR0][r]);
			lo[c] = min(lo[c], q);
			hi[c] = max(hi[c], q);
		}
	}
	WRITE_ONCE(tag->level, saved);
	if (!rc) {
		for (c = 0; c < N_CASES; c++)
			med[c] = median(t[c], rounds);
		/* Each ratio, in thousandths, is printed as "X.XXX". */
		ratio[0] = permille(med[PARSE0], med[READS]);
		ratio[1] = permille(med[PARSE7], med[READS]);
		ratio[2] = permille(med[PARSE0], med[FLOOR0]);
		ratio[3] = permille(med[PARSE7], med[FLOOR7]);
		ratio[4] = lo[0];
		ratio[5] = hi[0];
		ratio[6] = lo[1];
		ratio[7] = hi[1];
		result_blob.size = scnprintf(result, sizeof(result),
			"loops=%u rounds=%u lookups=%d lines=%d record_bytes=%zu block_bytes=%zu\n"
			"reads_ns=%llu parse_mask0_ns=%llu parse_mask7_ns=%llu\n"
			"floor_mask0_ns=%llu floor_mask7_ns=%llu readers_mask0_ns=%llu\n"
			"mask0_ratio=%llu.%03llu mask7_ratio=%llu.%03llu\n"
			"mask0_floor_ratio=%llu.%03llu mask7_floor_ratio=%llu.%03llu\n"
			"mask0_floor_rounds=%llu.%03llu-%llu.%03llu mask7_floor_rounds=%llu.%03llu-%llu.%03llu\n",
			loops, rounds, n_lookups, n_lines, alloc_sizes[0], alloc_sizes[1],
			div_u64(med[READS], loops), div_u64(med[PARSE0], loops),
			div_u64(med[PARSE7], loops), div_u64(med[FLOOR0], loops),
			div_u64(med[FLOOR7], loops), div_u64(med[READERS0], loops),
			ratio[0] / 1000, ratio[0] % 1000, ratio[1] / 1000, ratio[1] % 1000,
			ratio[2] / 1000, ratio[2] % 1000, ratio[3] / 1000, ratio[3] % 1000,
			ratio[4] / 1000, ratio[4] % 1000, ratio[5] / 1000, ratio[5] % 1000,
			ratio[6] / 1000, ratio[6] % 1000, ratio[7] / 1000, ratio[7] % 1000);
	}
	kfree(all);
	return rc;
}

/* A byte array longer than the replay's scratch destination. */
static bool too_long_array(void)
{
	int j;

	for (j = 0; j < n_reader_calls; j++)
		if (reader_calls[j].which == READ_U8_ARRAY && reader_calls[j].a > SCRATCH_BYTES)
			return true;
	return false;
}

static int __init qv7042_bench_init(void)
{
	struct qv7042_test_tag *tag;
	u32 saved;
	int rc;

	if (!loops || !rounds)
		return -EINVAL;
	bench_np = of_find_compatible_node(NULL, NULL, QV7042_COMPATIBLE);
	if (!bench_np) {
		pr_err(MARK "no node compatible with " QV7042_COMPATIBLE "\n");
		return -ENODEV;
	}
	tag = qv7042_find_log_tag(data_base, tag_off);
	if (!tag) {
		pr_err(MARK "cannot find qv7042_log_tag\n");
		rc = -ENOENT;
		goto put;
	}

	rc = register_kprobes(probes, ARRAY_SIZE(probes));
	if (rc) {
		pr_err(MARK "cannot probe of_get_property, qv7042_kzalloc and _printk: %d\n", rc);
		goto put;
	}
	/* The recorded parse writes every line, whatever the mask was. */
	saved = READ_ONCE(tag->level);
	WRITE_ONCE(tag->level, 7);
	recorder = current;
	recording = true;
	rc = parse_once();
	recording = false;
	WRITE_ONCE(tag->level, saved);
	read_u32 = (typeof(read_u32))reader_probes[READ_U32].addr;
	read_u8_array = (typeof(read_u8_array))reader_probes[READ_U8_ARRAY].addr;
	read_count_strings = (typeof(read_count_strings))reader_probes[READ_COUNT_STRINGS].addr;
	read_string_index = (typeof(read_string_index))reader_probes[READ_STRING_INDEX].addr;
	unregister_kprobes(probes, ARRAY_SIZE(probes));
	if (rc || !n_lookups || n_lookups == MAX_LOOKUPS || n_allocs != 2 || !n_lines ||
	    lines_overflowed || !n_reader_calls || readers_overflowed || too_long_array()) {
		pr_err(MARK "recording parse: rc=%d lookups=%d allocations=%d lines=%d%s reader calls=%d%s\n",
		       rc, n_lookups, n_allocs, n_lines,
		       lines_overflowed ? "+" : "", n_reader_calls, readers_overflowed ? "+" : "");
		rc = rc ?: -EIO;
		goto put;
	}

	rc = run_bench(tag);
	if (rc) {
		pr_err(MARK "a timed parse failed: %d\n", rc);
		goto put;
	}
	dir = debugfs_create_dir("qv7042_adsp_dts_bench", NULL);
	debugfs_create_blob("result", 0400, dir, &result_blob);
	pr_info(MARK "done\n");
	return 0;
put:
	of_node_put(bench_np);
	return rc;
}

static void __exit qv7042_bench_exit(void)
{
	debugfs_remove_recursive(dir);
	of_node_put(bench_np);
}

module_init(qv7042_bench_init);
module_exit(qv7042_bench_exit);

MODULE_LICENSE("GPL v2");
MODULE_DESCRIPTION("in-kernel cost of qv7042_adsp_parse_dts against its floor and its bare property look-ups");
