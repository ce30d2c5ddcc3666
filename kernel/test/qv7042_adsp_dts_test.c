// SPDX-License-Identifier: GPL-2.0
/* qv7042_adsp_dts_test: the harness's in-kernel caller. At load it copies every
 * node compatible with "qv7042,adsp" into memory, each property value in an
 * allocation of exactly its length, parses each copy between begin/end lines,
 * makes the null-argument calls, and exposes each block in debugfs; writing
 * "free", "stress N", "threads N" or "failslab" to its control file releases
 * the blocks, runs N more parses, parses every case N times in each of several
 * kernel threads at once, or fails each allocation of a parse in turn.
 */
#include <linux/atomic.h>
#include <linux/completion.h>
#include <linux/cpumask.h>
#include <linux/delay.h>
#include <linux/debugfs.h>
#include <linux/fs.h>
#include <linux/kprobes.h>
#include <linux/kernel.h>
#include <linux/kthread.h>
#include <linux/ktime.h>
#include <linux/module.h>
#include <linux/of.h>
#include <linux/sched.h>
#include <linux/slab.h>
#include <linux/string.h>
#include <linux/uaccess.h>
#include <linux/vmalloc.h>

#include "qv7042_adsp/qv7042_adsp.h"
#include "qv7042_test_command.h"

/* Every line of this module starts so, and the harness reads nothing else of it. */
#define MARK "qv7042_test: "
#define QV7042_COMPATIBLE "qv7042,adsp"

struct qv7042_case {
	struct device_node *boot_np; /* the case node of the boot tree: its name */
	struct device_node *np; /* what is parsed: the copy of boot_np in memory */
	struct qv7042_adsp_config *block; /* as handed over; held until "free" */
	u8 copy[QV7042_ADSP_CONFIG_SIZE]; /* what debugfs shows and stress compares */
	struct debugfs_blob_wrapper blob;
	/* The load's parse, made alone: what each concurrent parse must give. */
	int rc;
	u32 size;
	unsigned long lines;
	/* The same node with other values, and its parse alone (concurrent parses). */
	struct qv7042_variant *variant;
};

struct qv7042_variant {
	struct device_node *np;
	int rc;
	u32 size;
	unsigned long lines;
	u8 copy[QV7042_ADSP_CONFIG_SIZE];
};

static struct qv7042_case *cases;
static int n_cases;
static struct dentry *dir;
static char stress_result[200] = "not run\n";
static struct debugfs_blob_wrapper stress_blob = { stress_result, 8 };
static char threads_result[1024] = "not run\n";
static struct debugfs_blob_wrapper threads_blob = { threads_result, 8 };
static char failslab_result[512] = "not run\n";
static struct debugfs_blob_wrapper failslab_blob = { failslab_result, 8 };
static DEFINE_MUTEX(control_lock);

/* ---- Nodes whose values the kernel's checkers can see around ----
 */

/*
 * The boot tree's values live inside the flattened blob, where neither KASAN
 * nor slub_debug has a boundary: a read past a value's end reads the next
 * property. The copy gives each value an allocation of exactly its length
 * (an empty one gets ZERO_SIZE_PTR, which faults when read), so a read past
 * the end is a read past an object. Names stay the boot tree's.
 */
static void free_node(struct device_node *np)
{
	struct property *pp, *next;

	if (!np)
		return;
	for (pp = np->properties; pp; pp = next) {
		next = pp->next;
		kfree(pp->value);
		kfree(pp);
	}
	kfree(np);
}

static struct device_node *copy_node(const struct device_node *from)
{
	struct device_node *np = kzalloc(sizeof(*np), GFP_KERNEL);
	struct property *pp, **link;

	if (!np)
		return NULL;
	/* of_node_init() is not usable from a module: it needs of_node_ktype. The
	 * copy is never passed to anything that takes a reference on it.
	 */
	fwnode_init(&np->fwnode, &of_fwnode_ops);
	np->name = from->name;
	np->full_name = from->full_name;
	link = &np->properties;
	for_each_property_of_node(from, pp) {
		struct property *copy = kzalloc(sizeof(*copy), GFP_KERNEL);

		if (!copy)
			goto fail;
		*link = copy;
		link = &copy->next;
		copy->name = pp->name;
		copy->length = pp->length;
		if (pp->value) {
			copy->value = kmemdup(pp->value, pp->length, GFP_KERNEL);
			if (!copy->value)
				goto fail;
		}
	}
	return np;
fail:
	free_node(np);
	return NULL;
}

/* ---- Allocations counted at the allocator ---- */

/*
 * Every entry point of the kernel's allocators that a module can call, and
 * the releases, each probed at its entry: a call whose return address lies in
 * the text of one of the product modules (tarvel, adsp_wlc, qv7042_adsp_dts)
 * is theirs, whichever wrapper or helper it went through. A helper that
 * allocates in turn (kmemdup calls __kmalloc_node_track_caller) is counted
 * once, at the outer call: the inner one returns into the helper. "slab"
 * marks the entries whose allocation meets failslab before anything else.
 */
enum entry_kind { ALLOC, FREE };

static const struct {
	const char *symbol;
	enum entry_kind kind;
	bool slab;
} entries[] = {
	{ "kmalloc_trace", ALLOC, true },
	{ "kmalloc_node_trace", ALLOC, true },
	{ "__kmalloc", ALLOC, true },
	{ "__kmalloc_node", ALLOC, true },
	{ "__kmalloc_node_track_caller", ALLOC, true },
	{ "kmem_cache_alloc", ALLOC, true },
	{ "kmem_cache_alloc_lru", ALLOC, true },
	{ "kmem_cache_alloc_node", ALLOC, true },
	{ "kmem_cache_alloc_bulk", ALLOC, true },
	{ "krealloc", ALLOC, true },
	{ "kmemdup", ALLOC, true },
	{ "kmemdup_nul", ALLOC, true },
	{ "kstrdup", ALLOC, true },
	{ "kstrdup_const", ALLOC, true },
	{ "kstrndup", ALLOC, true },
	{ "kasprintf", ALLOC, true },
	{ "kvasprintf", ALLOC, true },
	{ "kvasprintf_const", ALLOC, true },
	{ "kmalloc_large", ALLOC, false },
	{ "kmalloc_large_node", ALLOC, false },
	{ "kvmalloc_node", ALLOC, false },
	{ "kvrealloc", ALLOC, false },
	{ "__vmalloc", ALLOC, false },
	{ "__vmalloc_node", ALLOC, false },
	{ "vmalloc", ALLOC, false },
	{ "vzalloc", ALLOC, false },
	{ "vmalloc_node", ALLOC, false },
	{ "vzalloc_node", ALLOC, false },
	{ "vmalloc_user", ALLOC, false },
	{ "__get_free_pages", ALLOC, false },
	{ "get_zeroed_page", ALLOC, false },
	{ "__alloc_pages", ALLOC, false },
	{ "alloc_pages", ALLOC, false },
	{ "alloc_pages_exact", ALLOC, false },
	{ "kfree", FREE, false },
	{ "kfree_sensitive", FREE, false },
	{ "kfree_const", FREE, false },
	{ "kvfree", FREE, false },
	{ "kmem_cache_free", FREE, false },
	{ "kmem_cache_free_bulk", FREE, false },
	{ "vfree", FREE, false },
	{ "free_pages", FREE, false },
	{ "__free_pages", FREE, false },
	{ "free_pages_exact", FREE, false },
};

/* The entries every kernel has; the load fails without a probe on each. */
static const char *const required_entries[] = { "kmalloc_trace", "__kmalloc", "kmem_cache_alloc",
						"kmalloc_large", "kfree" };

static struct kprobe probes[ARRAY_SIZE(entries)];
static bool probed[ARRAY_SIZE(entries)];

#define PRODUCT_MODULES 3
static const char *const product_names[PRODUCT_MODULES] = { "tarvel", "adsp_wlc",
							    "qv7042_adsp_dts" };
static struct {
	unsigned long start, end;
} product_text[PRODUCT_MODULES];

static atomic_t allocs = ATOMIC_INIT(0);
static atomic_t frees = ATOMIC_INIT(0);
/* What a parse of the first case allocated at load: failslab fails each. */
static int parse_allocs;

#ifdef CONFIG_FAULT_INJECTION
/* failslab's target: the fail_at-th allocation of the product modules in
 * fail_task gets the task's fail_nth set to 1 at its entry, so the very next
 * fault site, its own, fails: no other allocation of the task counts, and no
 * cache has to be named.
 */
static struct task_struct *fail_task;
static int fail_at;
static atomic_t fail_seen = ATOMIC_INIT(0);
#endif

static bool in_product_text(unsigned long addr)
{
	int i;

	for (i = 0; i < PRODUCT_MODULES; i++)
		if (addr >= product_text[i].start && addr < product_text[i].end)
			return true;
	return false;
}

static int on_entry(struct kprobe *p, struct pt_regs *regs)
{
	int e = p - probes;

	/* At the entry, before the callee saves it, x30 is the return address. */
	if (!in_product_text(procedure_link_pointer(regs)))
		return 0;
	if (entries[e].kind == FREE) {
		if (!ZERO_OR_NULL_PTR((void *)regs->regs[0]))
			atomic_inc(&frees);
		return 0;
	}
	atomic_inc(&allocs);
#ifdef CONFIG_FAULT_INJECTION
	if (current == READ_ONCE(fail_task) && atomic_inc_return(&fail_seen) == READ_ONCE(fail_at) &&
	    entries[e].slab)
		current->fail_nth = 1;
#endif
	return 0;
}

/*
 * The product modules' text, found from this module through the modules each
 * one uses (the loader records them when it resolves symbols): the test
 * caller uses qv7042_adsp_dts, which uses tarvel and adsp_wlc. They cannot
 * go away while this module, which depends on them, is loaded.
 */
static int find_product_text(void)
{
	struct module *mods[8] = { THIS_MODULE };
	int n = 1, i, j, found = 0;

	for (i = 0; i < n; i++) {
		struct module_use *use;

		list_for_each_entry(use, &mods[i]->target_list, target_list) {
			for (j = 0; j < n && mods[j] != use->target; j++)
				;
			if (j == n && n < ARRAY_SIZE(mods))
				mods[n++] = use->target;
		}
	}
	for (i = 1; i < n; i++) {
		for (j = 0; j < PRODUCT_MODULES; j++) {
			if (strcmp(mods[i]->name, product_names[j]))
				continue;
			product_text[j].start = (unsigned long)mods[i]->core_layout.base;
			product_text[j].end = product_text[j].start + mods[i]->core_layout.text_size;
			found++;
		}
	}
	if (found != PRODUCT_MODULES) {
		pr_err(MARK "found the text of %d of the %d product modules\n", found,
		       PRODUCT_MODULES);
		return -ENOENT;
	}
	return 0;
}

/* ---- Lines counted at _printk ---- */

/*
 * The lines a parse writes, counted per task: every _printk call a watched
 * task makes while its counter is read around a parse. Slot 0 is the task
 * that parses alone (at load); the others are the concurrent parses' threads.
 */
#define MAX_THREADS 16
static struct {
	struct task_struct *task;
	unsigned long lines;
} line_counts[MAX_THREADS + 1];

static int on_printk(struct kprobe *p, struct pt_regs *regs)
{
	int i;

	for (i = 0; i <= MAX_THREADS; i++) {
		if (READ_ONCE(line_counts[i].task) == current) {
			line_counts[i].lines++;
			break;
		}
	}
	return 0;
}

static struct kprobe line_probe = {
	.symbol_name = "_printk",
	.pre_handler = on_printk,
};

static void unregister_probes(void)
{
	int i;

	for (i = 0; i < ARRAY_SIZE(entries); i++)
		if (probed[i])
			unregister_kprobe(&probes[i]);
	unregister_kprobe(&line_probe);
}

static int register_probes(void)
{
	int i, j, n = 0;

	if (register_kprobe(&line_probe)) {
		pr_err(MARK "cannot probe _printk\n");
		return -ENOENT;
	}
	for (i = 0; i < ARRAY_SIZE(entries); i++) {
		probes[i].symbol_name = entries[i].symbol;
		probes[i].pre_handler = on_entry;
		probed[i] = !register_kprobe(&probes[i]);
		n += probed[i];
	}
	for (j = 0; j < ARRAY_SIZE(required_entries); j++) {
		for (i = 0; i < ARRAY_SIZE(entries); i++)
			if (!strcmp(entries[i].symbol, required_entries[j]))
				break;
		if (i == ARRAY_SIZE(entries) || !probed[i]) {
			pr_err(MARK "cannot probe %s\n", required_entries[j]);
			unregister_probes();
			return -ENOENT;
		}
	}
	pr_info(MARK "allocator entries probed: %d of %zu\n", n, ARRAY_SIZE(entries));
	return 0;
}

/* A parse by this task, made alone, with the lines it wrote counted. */
static int counted_parse(struct device_node *np, struct qv7042_adsp_config **block, u32 *size,
			 unsigned long *lines)
{
	unsigned long before;
	int rc;

	WRITE_ONCE(line_counts[0].task, current);
	before = READ_ONCE(line_counts[0].lines);
	rc = qv7042_adsp_parse_dts(np, block, size);
	*lines = READ_ONCE(line_counts[0].lines) - before;
	WRITE_ONCE(line_counts[0].task, NULL);
	return rc;
}

static int parse_case(struct qv7042_case *c)
{
	u32 size = 0;
	int before = atomic_read(&allocs), freed = atomic_read(&frees);
	int rc;

	pr_info(MARK "begin %pOF\n", c->boot_np);
	rc = counted_parse(c->np, &c->block, &size, &c->lines);
	c->rc = rc;
	c->size = size;
	pr_info(MARK "end %pOF rc=%d size=%u allocs=%d frees=%d\n", c->boot_np, rc, size,
		atomic_read(&allocs) - before, atomic_read(&frees) - freed);
	if (rc)
		return rc;
	if (size != QV7042_ADSP_CONFIG_SIZE)
		return -EPROTO;
	memcpy(c->copy, c->block, sizeof(c->copy));
	c->blob.data = c->copy;
	c->blob.size = sizeof(c->copy);
	return 0;
}

/* np, para or size null: -EINVAL, no allocation, the out-pointers untouched. */
static void null_calls(struct device_node *np)
{
	static const struct {
		const char *what;
		bool np, para, size;
	} calls[] = {
		{ "np", false, true, true },
		{ "para", true, false, true },
		{ "size", true, true, false },
	};
	static struct qv7042_adsp_config sentinel;
	int i;

	for (i = 0; i < ARRAY_SIZE(calls); i++) {
		struct qv7042_adsp_config *para = &sentinel;
		u32 size = 0x5a5a5a5a;
		int before = atomic_read(&allocs);
		int rc = qv7042_adsp_parse_dts(calls[i].np ? np : NULL,
					       calls[i].para ? &para : NULL,
					       calls[i].size ? &size : NULL);
		int n = atomic_read(&allocs) - before;
		bool ok = rc == -EINVAL && n == 0 && para == &sentinel && size == 0x5a5a5a5a;

		pr_info(MARK "null %s: rc=%d allocs=%d %s\n", calls[i].what, rc, n,
			ok ? "ok" : "FAIL");
	}
}

/* What a checker's report adds to the taint mask: a KASAN or slub_debug report
 * (B), a warning (W), an oops (D).
 */
static bool reported(void)
{
	return test_taint(TAINT_BAD_PAGE) || test_taint(TAINT_WARN) || test_taint(TAINT_DIE);
}

/* N parses over the case nodes in turn; each block must equal the first one
 * of its node. The loop stops at the first parse after which a checker has
 * reported, so that the first report is not pushed out of the log buffer by
 * thousands more like it. (One thread: under qemu's emulation two threads of
 * parses that log took four times as long as one.)
 */
static void stress(unsigned long loops)
{
	unsigned long i, mismatches = 0, failures = 0;
	int before = atomic_read(&allocs), freed = atomic_read(&frees);
	bool clean = !reported(), stopped = false;

	for (i = 0; i < loops && n_cases; i++) {
		struct qv7042_case *c = &cases[i % n_cases];
		struct qv7042_adsp_config *block = NULL;
		u32 size = 0;

		if (qv7042_adsp_parse_dts(c->np, &block, &size) || size != QV7042_ADSP_CONFIG_SIZE)
			failures++;
		else if (memcmp(block, c->copy, sizeof(c->copy)))
			mismatches++;
		kfree(block);
		if (clean && reported()) {
			stopped = true;
			i++;
			break;
		}
		cond_resched();
	}
	/* The caller's own kfree of each block is not the modules'. */
	scnprintf(stress_result, sizeof(stress_result),
		  "parses=%lu allocs=%d frees=%d failures=%lu mismatches=%lu%s\n", i,
		  atomic_read(&allocs) - before, atomic_read(&frees) - freed, failures, mismatches,
		  stopped ? " stopped=reported" : "");
	stress_blob.size = strlen(stress_result);
	pr_info(MARK "%s %s", __func__, stress_result);
}

/* ---- Concurrent parses ---- */

/*
 * Several kernel threads, two bound to each online CPU and started together,
 * each parse every case in turn, rounds times over, from a case of their own.
 * The threads of the first CPU (and every other one after it) parse the cases
 * as they are, the others each case's variant: the same node with other
 * values, so that two parses at the same moment read other bytes even when
 * there is one case. Each parse must give what a parse of the same node gave
 * alone: its return value, its size, its block byte for byte and its number
 * of lines. A parse that shares state with another (a static buffer, a static
 * cursor) shows as a difference. While the threads run, each return from a
 * property reader is held a moment in them (HOLD_SHARE), which widens the
 * window between what a reader writes and what its caller does with it. The first difference
 * of each thread is kept; all stop once a checker has reported.
 */
struct stress_thread {
	struct task_struct *task;
	int id;
	bool variant;
	unsigned long parses, differences, holds;
	int diff_case;
	unsigned long diff_round;
	char diff[112];
	struct completion done;
};

static struct stress_thread threads[MAX_THREADS];
static DECLARE_COMPLETION(threads_go);
static unsigned long thread_rounds;
static int n_threads;
static bool threads_stop;

/* The stress thread that current is, or NULL. */
static struct stress_thread *stress_thread_of_current(void)
{
	int i;

	for (i = 0; i < READ_ONCE(n_threads); i++)
		if (READ_ONCE(threads[i].task) == current)
			return &threads[i];
	return NULL;
}

/* How long a reader's return is held: a share of a parse alone in this kernel
 * (a parse makes about a hundred reader calls), so that the window is as wide
 * against a parse in a KASAN kernel as in one without.
 */
#define HOLD_SHARE 128
static unsigned long hold_ns;

static int on_reader_return(struct kretprobe_instance *ri, struct pt_regs *regs)
{
	struct stress_thread *t = stress_thread_of_current();

	if (t)
		ndelay(hold_ns * (2 + t->holds++ % 3) / 3);
	return 0;
}

static struct kretprobe reader_returns[] = {
	{ .kp.symbol_name = "tarvel_read_u32", .handler = on_reader_return },
	{ .kp.symbol_name = "tarvel_read_u8_array", .handler = on_reader_return },
	{ .kp.symbol_name = "tarvel_read_count_strings", .handler = on_reader_return },
	{ .kp.symbol_name = "tarvel_read_string_index", .handler = on_reader_return },
};

/* A value that is a list of strings, which a variant keeps. */
static bool is_string_list(const struct property *pp)
{
	const u8 *v = pp->value;
	int i;

	if (!v || pp->length < 2 || v[0] == 0 || v[pp->length - 1] != 0)
		return false;
	for (i = 0; i < pp->length; i++)
		if (v[i] != 0 && (v[i] < 0x20 || v[i] > 0x7e))
			return false;
	return true;
}

/* Each case's variant: every value that is not a list of strings with each
 * byte changed, and its parse alone. Made once, kept until unload.
 */
static int make_variants(void)
{
	u64 start = ktime_get_ns();
	int i;

	for (i = 0; i < n_cases; i++) {
		struct qv7042_adsp_config *block = NULL;
		struct qv7042_variant *v;
		struct property *pp;

		if (cases[i].variant)
			continue;
		v = kzalloc(sizeof(*v), GFP_KERNEL);
		if (!v)
			return -ENOMEM;
		v->np = copy_node(cases[i].boot_np);
		if (!v->np) {
			kfree(v);
			return -ENOMEM;
		}
		for_each_property_of_node(v->np, pp) {
			u8 *bytes = pp->value;
			int j;

			if (is_string_list(pp))
				continue;
			for (j = 0; j < pp->length; j++)
				bytes[j] ^= 0x5a;
		}
		v->rc = counted_parse(v->np, &block, &v->size, &v->lines);
		if (!v->rc && block)
			memcpy(v->copy, block, sizeof(v->copy));
		kfree(block);
		cases[i].variant = v;
	}
	if (!hold_ns && n_cases)
		hold_ns = clamp_t(u64, div_u64(ktime_get_ns() - start, n_cases * HOLD_SHARE), 1000,
				  200000);
	return 0;
}

/* What one concurrent parse gave against the same node's parse alone. */
static bool differs(int rc, u32 size, const struct qv7042_adsp_config *block,
		    unsigned long lines, int want_rc, u32 want_size, const u8 *want,
		    unsigned long want_lines, char *what, size_t len)
{
	const u8 *got = (const u8 *)block;
	int i;

	if (rc != want_rc) {
		scnprintf(what, len, "rc %d where the parse alone gave %d", rc, want_rc);
		return true;
	}
	if (rc)
		return false;
	if (size != want_size) {
		scnprintf(what, len, "size %u where the parse alone gave %u", size, want_size);
		return true;
	}
	for (i = 0; i < QV7042_ADSP_CONFIG_SIZE; i++) {
		if (got[i] != want[i]) {
			scnprintf(what, len,
				  "block byte %d is 0x%02x where the parse alone gave 0x%02x", i,
				  got[i], want[i]);
			return true;
		}
	}
	if (lines != want_lines) {
		scnprintf(what, len, "%lu lines where the parse alone wrote %lu", lines,
			  want_lines);
		return true;
	}
	return false;
}

static void stress_thread_parse(struct stress_thread *t, int i, unsigned long r)
{
	const struct qv7042_case *c = &cases[i];
	const struct qv7042_variant *v = t->variant ? c->variant : NULL;
	unsigned long *lines = &line_counts[t->id + 1].lines;
	unsigned long before = READ_ONCE(*lines);
	struct qv7042_adsp_config *block = NULL;
	char what[sizeof(t->diff)];
	u32 size = 0;
	int rc;

	rc = qv7042_adsp_parse_dts(v ? v->np : c->np, &block, &size);
	if (differs(rc, size, block, READ_ONCE(*lines) - before, v ? v->rc : c->rc,
		    v ? v->size : c->size, v ? v->copy : c->copy, v ? v->lines : c->lines, what,
		    sizeof(what)) && !t->differences++) {
		t->diff_case = i;
		t->diff_round = r;
		scnprintf(t->diff, sizeof(t->diff), "%s%s", v ? "its variant: " : "", what);
	}
	kfree(block);
	t->parses++;
}

static int stress_thread_fn(void *data)
{
	struct stress_thread *t = data;
	int first = t->id * n_cases / n_threads;
	bool clean = !reported();
	unsigned long r;
	int k;

	wait_for_completion(&threads_go);
	for (r = 0; r < thread_rounds && !READ_ONCE(threads_stop); r++) {
		for (k = 0; k < n_cases && !READ_ONCE(threads_stop); k++) {
			stress_thread_parse(t, (first + k) % n_cases, r);
			if (clean && reported())
				WRITE_ONCE(threads_stop, true);
			cond_resched();
		}
	}
	kthread_complete_and_exit(&t->done, 0);
}

/* How long the writer waits for the threads: a thread that oopsed never ends. */
#define THREADS_WAIT (240 * HZ)

static void threads_report(int n_cpus, unsigned long rounds, int before, int freed,
			   int holding, bool unfinished)
{
	unsigned long parses = 0, differences = 0, holds = 0;
	size_t used;
	int i;

	for (i = 0; i < n_threads; i++) {
		parses += threads[i].parses;
		differences += threads[i].differences;
		holds += threads[i].holds;
	}
	/* The threads' own kfree of each block is not the modules'. */
	used = scnprintf(threads_result, sizeof(threads_result),
			 "threads=%d cpus=%d rounds=%lu cases=%d parses=%lu allocs=%d frees=%d differences=%lu readers_held=%d holds=%lu hold_ns=%lu%s%s\n",
			 n_threads, n_cpus, rounds, n_cases, parses, atomic_read(&allocs) - before,
			 atomic_read(&frees) - freed, differences, holding, holds, hold_ns,
			 READ_ONCE(threads_stop) ? " stopped=reported" : "",
			 unfinished ? " unfinished" : "");
	for (i = 0; i < n_threads; i++) {
		const struct stress_thread *t = &threads[i];

		if (t->differences)
			used += scnprintf(threads_result + used, sizeof(threads_result) - used,
					  "thread=%d case=%s round=%lu differences=%lu: %s\n", i,
					  kbasename(cases[t->diff_case].boot_np->full_name),
					  t->diff_round, t->differences, t->diff);
	}
	threads_blob.size = used;
	pr_info(MARK "%s %s", __func__, threads_result);
}

static int stress_threads(unsigned long rounds)
{
	int cpus[MAX_THREADS], n_cpus = 0, n, i, cpu, holding = 0, before, freed;
	bool unfinished = false;
	int rc;

	rc = make_variants();
	if (rc)
		return rc;
	for_each_online_cpu(cpu)
		if (n_cpus < ARRAY_SIZE(cpus))
			cpus[n_cpus++] = cpu;
	n = min_t(int, 2 * n_cpus, MAX_THREADS);
	for (i = 0; i < ARRAY_SIZE(reader_returns); i++) {
		reader_returns[i].maxactive = 2 * MAX_THREADS;
		if (!register_kretprobe(&reader_returns[i]))
			holding |= 1 << i;
	}
	before = atomic_read(&allocs);
	freed = atomic_read(&frees);
	thread_rounds = rounds;
	WRITE_ONCE(threads_stop, false);
	reinit_completion(&threads_go);
	for (i = 0; i < n; i++) {
		struct stress_thread *t = &threads[i];
		struct task_struct *task;

		memset(t, 0, sizeof(*t));
		t->id = i;
		t->variant = i % n_cpus % 2;
		init_completion(&t->done);
		line_counts[i + 1].lines = 0;
		task = kthread_create(stress_thread_fn, t, "qv7042_stress/%d", i);
		if (IS_ERR(task)) {
			pr_err(MARK "cannot start thread %d: %ld\n", i, PTR_ERR(task));
			n = i;
			break;
		}
		WRITE_ONCE(line_counts[i + 1].task, task);
		WRITE_ONCE(t->task, task);
		kthread_bind(task, cpus[i % n_cpus]);
	}
	WRITE_ONCE(n_threads, n);
	for (i = 0; i < n; i++)
		wake_up_process(threads[i].task);
	complete_all(&threads_go);
	for (i = 0; i < n; i++)
		if (!wait_for_completion_timeout(&threads[i].done, THREADS_WAIT))
			unfinished = true;
	for (i = 0; i < ARRAY_SIZE(reader_returns); i++)
		if (holding & 1 << i)
			unregister_kretprobe(&reader_returns[i]);
	threads_report(n_cpus, rounds, before, freed, hweight32(holding), unfinished);
	if (!unfinished)
		for (i = 0; i < n; i++)
			WRITE_ONCE(line_counts[i + 1].task, NULL);
	return 0;
}

#ifdef CONFIG_FAULT_INJECTION
/*
 * Each allocation that a parse of the first case makes, failed in turn: the
 * probe on the allocator's entry arms this task's fail_nth for the n-th one
 * (whatever function or cache it goes through), so failslab fails that one and
 * nothing else. The parse must give -ENOMEM after exactly n allocations,
 * release the n - 1 it got, write nothing through para or size, and consume
 * the injection. What it leaves allocated the harness counts.
 */
static void failslab(void)
{
	static struct qv7042_adsp_config sentinel;
	size_t used = 0;
	int n;

	for (n = 1; n <= parse_allocs && n_cases; n++) {
		struct qv7042_adsp_config *para = &sentinel;
		u32 size = 0x5a5a5a5a;
		int before = atomic_read(&allocs), freed = atomic_read(&frees);
		unsigned int left;
		int rc;

		atomic_set(&fail_seen, 0);
		WRITE_ONCE(fail_at, n);
		WRITE_ONCE(fail_task, current);
		rc = qv7042_adsp_parse_dts(cases[0].np, &para, &size);
		WRITE_ONCE(fail_task, NULL);
		left = READ_ONCE(current->fail_nth);
		WRITE_ONCE(current->fail_nth, 0);
		used += scnprintf(failslab_result + used, sizeof(failslab_result) - used,
				  "nth=%d rc=%d allocs=%d frees=%d injected=%d untouched=%d\n", n, rc,
				  atomic_read(&allocs) - before, atomic_read(&frees) - freed,
				  rc == -ENOMEM && left == 0,
				  para == &sentinel && size == 0x5a5a5a5a);
		if (para != &sentinel)
			kfree(para);
	}
	failslab_blob.size = used;
}
#else
static void failslab(void)
{
}
#endif

static void free_blocks(void)
{
	int i;

	for (i = 0; i < n_cases; i++) {
		kfree(cases[i].block);
		cases[i].block = NULL;
	}
}

static int free_command(unsigned long unused)
{
	free_blocks();
	return 0;
}

static int stress_command(unsigned long loops)
{
	stress(loops);
	return 0;
}

static int failslab_command(unsigned long unused)
{
	failslab();
	return 0;
}

static const struct qv7042_command commands[] = {
	{ "free", false, free_command },
	{ "stress", true, stress_command },
	{ "threads", true, stress_threads },
	{ "failslab", false, failslab_command },
};
static const struct qv7042_commands control = { commands, ARRAY_SIZE(commands), &control_lock };


static void free_cases(void)
{
	int i;

	for (i = 0; i < n_cases; i++) {
		free_node(cases[i].np);
		of_node_put(cases[i].boot_np);
		if (cases[i].variant)
			free_node(cases[i].variant->np);
		kfree(cases[i].variant);
	}
	vfree(cases);
}

static int __init qv7042_test_init(void)
{
	struct device_node *np;
	int i = 0, rc;

	rc = find_product_text();
	if (rc)
		return rc;
	for_each_compatible_node(np, NULL, QV7042_COMPATIBLE)
		n_cases++;
	cases = vzalloc(array_size(max(n_cases, 1), sizeof(*cases)));
	if (!cases)
		return -ENOMEM;
	for_each_compatible_node(np, NULL, QV7042_COMPATIBLE) {
		if (i == n_cases) {
			of_node_put(np);
			break;
		}
		cases[i].boot_np = of_node_get(np);
		cases[i].np = copy_node(np);
		if (!cases[i++].np) {
			n_cases = i;
			free_cases();
			return -ENOMEM;
		}
	}
	n_cases = i;
	rc = register_probes();
	if (rc) {
		free_cases();
		return rc;
	}

	dir = debugfs_create_dir("qv7042_adsp_dts_test", NULL);
	for (i = 0; i < n_cases; i++) {
		int before = atomic_read(&allocs);
		struct dentry *d;

		rc = parse_case(&cases[i]);
		if (i == 0)
			parse_allocs = atomic_read(&allocs) - before;
		if (rc)
			continue;
		d = debugfs_create_dir(kbasename(cases[i].boot_np->full_name), dir);
		debugfs_create_blob("block", 0400, d, &cases[i].blob);
	}
	np = of_find_node_by_path("/");
	null_calls(np);
	of_node_put(np);
	debugfs_create_file("control", 0200, dir, (void *)&control, &qv7042_command_fops);
	debugfs_create_blob("stress", 0400, dir, &stress_blob);
	debugfs_create_blob("threads", 0400, dir, &threads_blob);
	debugfs_create_blob("failslab", 0400, dir, &failslab_blob);
	pr_info(MARK "loaded cases=%d\n", n_cases);
	return 0;
}

static void __exit qv7042_test_exit(void)
{
	debugfs_remove_recursive(dir);
	free_blocks();
	unregister_probes();
	free_cases();
}

module_init(qv7042_test_init);
module_exit(qv7042_test_exit);

MODULE_LICENSE("GPL v2");
MODULE_DESCRIPTION("in-kernel test caller of qv7042_adsp_parse_dts");
