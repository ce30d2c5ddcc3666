// SPDX-License-Identifier: GPL-2.0
/* qv7042_adsp_dts_bench: what a parse costs inside a booted kernel, next to the
 * bare property look-ups it makes (the floor), with the log mask at 0 and at 7.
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

#define MARK "qv7042_bench: "
#define QV7042_COMPATIBLE "qv7042,adsp"
#define MAX_LOOKUPS 256

/* Parses (and replays) per timed batch, and the batches per case. */
static unsigned int loops = 2000;
module_param(loops, uint, 0444);
static unsigned int rounds = 9;
module_param(rounds, uint, 0444);

/* The module's log tag; only its mask is touched here. */
struct qv7042_bench_tag {
	const char *name;
	u32 level;
};

static struct device_node *bench_np;
static const char *lookups[MAX_LOOKUPS];
static int n_lookups;
static bool recording;
static struct task_struct *recorder;
static char result[512];
static struct debugfs_blob_wrapper result_blob = { result, 0 };
static struct dentry *dir;

/* During the one recorded parse, every of_get_property call on the chip node
 * from this task, in order: the names a parse looks up, repeats included.
 */
static int record_lookup(struct kprobe *p, struct pt_regs *regs)
{
	if (recording && current == recorder &&
	    (struct device_node *)regs->regs[0] == bench_np && n_lookups < MAX_LOOKUPS)
		lookups[n_lookups++] = (const char *)regs->regs[1];
	return 0;
}

static struct kprobe lookup_probe = {
	.symbol_name = "of_get_property",
	.pre_handler = record_lookup,
};

/* The tag is not exported (the module exports only its entry point) and
 * kallsyms keeps no data symbols of modules without KALLSYMS_ALL, so the
 * caller names it: the address of the module's .data from sysfs and the tag's
 * offset in it from the .ko's symbol table. Checked before it is used.
 */
static unsigned long data_base, tag_off;
module_param(data_base, ulong, 0444);
module_param(tag_off, ulong, 0444);

static struct qv7042_bench_tag *find_log_tag(void)
{
	static const char want[] = "wireless_qv7042_dts";
	struct qv7042_bench_tag *tag = (struct qv7042_bench_tag *)(data_base + tag_off);
	static const char owner[] = " [qv7042_adsp_dts]";
	char name[sizeof(want)], sym[KSYM_SYMBOL_LEN];
	int n;

	/* sprint_symbol names the module an address lies in, data included. */
	n = sprint_symbol(sym, (unsigned long)tag);
	if (n < (int)sizeof(owner) - 1 || strcmp(sym + n - (sizeof(owner) - 1), owner))
		return NULL;
	if (copy_from_kernel_nofault(name, tag->name, sizeof(name)) ||
	    memcmp(name, want, sizeof(want)))
		return NULL;
	return tag;
}

static int parse_once(void)
{
	struct qv7042_adsp_config *block = NULL;
	u32 size = 0;
	int rc = qv7042_adsp_parse_dts(bench_np, &block, &size);

	kfree(block);
	return rc;
}

static u64 time_parses(void)
{
	u64 start = ktime_get_ns();
	unsigned int i;

	for (i = 0; i < loops; i++)
		if (parse_once())
			return 0;
	return ktime_get_ns() - start;
}

static u64 time_reads(void)
{
	u64 start = ktime_get_ns();
	unsigned int i;
	int j, len;

	/* of_get_property is an out-of-line call the compiler cannot drop. */
	for (i = 0; i < loops; i++)
		for (j = 0; j < n_lookups; j++)
			of_get_property(bench_np, lookups[j], &len);
	return ktime_get_ns() - start;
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

static int run_bench(struct qv7042_bench_tag *tag)
{
	u32 saved = READ_ONCE(tag->level);
	u64 *quiet, *loud, *reads;
	u64 mq, ml, mr;
	unsigned int r;
	int rc = 0;

	quiet = kcalloc(rounds * 3, sizeof(u64), GFP_KERNEL);
	if (!quiet)
		return -ENOMEM;
	loud = quiet + rounds;
	reads = loud + rounds;
	/* The three cases take turns, so a slow spell of the machine falls on
	 * all of them alike.
	 */
	for (r = 0; r < rounds && !rc; r++) {
		WRITE_ONCE(tag->level, 0);
		quiet[r] = time_parses();
		reads[r] = time_reads();
		WRITE_ONCE(tag->level, 7);
		loud[r] = time_parses();
		if (!quiet[r] || !loud[r])
			rc = -EIO;
		cond_resched();
	}
	WRITE_ONCE(tag->level, saved);
	if (!rc) {
		mq = median(quiet, rounds);
		ml = median(loud, rounds);
		mr = median(reads, rounds);
		result_blob.size = scnprintf(result, sizeof(result),
			"loops=%u rounds=%u lookups=%d\n"
			"reads_ns=%llu parse_mask0_ns=%llu parse_mask7_ns=%llu\n"
			"mask0_ratio=%llu.%03llu mask7_ratio=%llu.%03llu\n",
			loops, rounds, n_lookups, div_u64(mr, loops), div_u64(mq, loops),
			div_u64(ml, loops), permille(mq, mr) / 1000, permille(mq, mr) % 1000,
			permille(ml, mr) / 1000, permille(ml, mr) % 1000);
	}
	kfree(quiet);
	return rc;
}

static int __init qv7042_bench_init(void)
{
	struct qv7042_bench_tag *tag;
	int rc;

	if (!loops || !rounds)
		return -EINVAL;
	bench_np = of_find_compatible_node(NULL, NULL, QV7042_COMPATIBLE);
	if (!bench_np) {
		pr_err(MARK "no node compatible with " QV7042_COMPATIBLE "\n");
		return -ENODEV;
	}
	tag = find_log_tag();
	if (!tag) {
		pr_err(MARK "cannot find qv7042_log_tag\n");
		rc = -ENOENT;
		goto put;
	}

	rc = register_kprobe(&lookup_probe);
	if (rc) {
		pr_err(MARK "cannot probe of_get_property: %d\n", rc);
		goto put;
	}
	recorder = current;
	recording = true;
	rc = parse_once();
	recording = false;
	unregister_kprobe(&lookup_probe);
	if (rc || !n_lookups || n_lookups == MAX_LOOKUPS) {
		pr_err(MARK "recording parse: rc=%d lookups=%d\n", rc, n_lookups);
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
MODULE_DESCRIPTION("in-kernel cost of qv7042_adsp_parse_dts against its bare property look-ups");
