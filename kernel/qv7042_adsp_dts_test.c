// SPDX-License-Identifier: GPL-2.0
/* qv7042_adsp_dts_test: the harness's in-kernel caller. At load it parses every
 * node compatible with "qv7042,adsp" between begin/end lines, makes the
 * null-argument calls, and exposes each block in debugfs; writing "free",
 * "stress N" or "failslab" to its control file releases the blocks, runs N
 * more parses, or fails each allocation of a parse in turn.
 */
#include <linux/atomic.h>
#include <linux/debugfs.h>
#include <linux/fs.h>
#include <linux/kprobes.h>
#include <linux/module.h>
#include <linux/of.h>
#include <linux/sched.h>
#include <linux/slab.h>
#include <linux/string.h>
#include <linux/uaccess.h>
#include <linux/vmalloc.h>

#include "qv7042_adsp/qv7042_adsp.h"

/* Every line of this module starts so, and the harness reads nothing else of it. */
#define MARK "qv7042_test: "
#define QV7042_COMPATIBLE "qv7042,adsp"
/* Allocations one full parse makes: its working record and the block. */
#define ALLOCS_PER_PARSE 2

struct qv7042_case {
	struct device_node *np;
	struct qv7042_adsp_config *block; /* as handed over; held until "free" */
	u8 copy[QV7042_ADSP_CONFIG_SIZE]; /* what debugfs shows and stress compares */
	struct debugfs_blob_wrapper blob;
};

static struct qv7042_case *cases;
static int n_cases;
static struct dentry *dir;
static char stress_result[160] = "not run\n";
static struct debugfs_blob_wrapper stress_blob = { stress_result, 8 };
static char failslab_result[256] = "not run\n";
static struct debugfs_blob_wrapper failslab_blob = { failslab_result, 8 };
static DEFINE_MUTEX(control_lock);

/* Counts calls of the module's allocation wrapper, so "nothing allocated" is
 * measured rather than assumed.
 */
static atomic_t allocs = ATOMIC_INIT(0);

static int count_alloc(struct kprobe *p, struct pt_regs *regs)
{
	atomic_inc(&allocs);
	return 0;
}

static struct kprobe alloc_probe = {
	.symbol_name = "qv7042_kzalloc",
	.pre_handler = count_alloc,
};

static int parse_case(struct qv7042_case *c)
{
	u32 size = 0;
	int before = atomic_read(&allocs);
	int rc;

	pr_info(MARK "begin %pOF\n", c->np);
	rc = qv7042_adsp_parse_dts(c->np, &c->block, &size);
	pr_info(MARK "end %pOF rc=%d size=%u allocs=%d\n", c->np, rc, size,
		atomic_read(&allocs) - before);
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

/* N parses over the case nodes in turn; each block must equal the first one
 * of its node, and each parse must allocate exactly twice.
 */
static void stress(unsigned long loops)
{
	unsigned long i, mismatches = 0, failures = 0;
	int before = atomic_read(&allocs);

	for (i = 0; i < loops && n_cases; i++) {
		struct qv7042_case *c = &cases[i % n_cases];
		struct qv7042_adsp_config *block = NULL;
		u32 size = 0;

		if (qv7042_adsp_parse_dts(c->np, &block, &size) || size != QV7042_ADSP_CONFIG_SIZE)
			failures++;
		else if (memcmp(block, c->copy, sizeof(c->copy)))
			mismatches++;
		kfree(block);
		cond_resched();
	}
	scnprintf(stress_result, sizeof(stress_result),
		  "parses=%lu allocs=%d failures=%lu mismatches=%lu\n", i,
		  atomic_read(&allocs) - before, failures, mismatches);
	stress_blob.size = strlen(stress_result);
	pr_info(MARK "%s %s", __func__, stress_result);
}

#ifdef CONFIG_FAULT_INJECTION
/*
 * Each allocation of a parse of the first case, failed in turn by the kernel's
 * failslab through this task's fail-nth (the guest limits failslab to the two
 * kmalloc caches the parse uses, so no other allocation counts): the parse
 * must give -ENOMEM after exactly n allocations, write nothing through para or
 * size, and consume the injection. What it leaves allocated the harness counts.
 */
static void failslab(void)
{
	static struct qv7042_adsp_config sentinel;
	size_t used = 0;
	unsigned int n;

	for (n = 1; n <= ALLOCS_PER_PARSE && n_cases; n++) {
		struct qv7042_adsp_config *para = &sentinel;
		u32 size = 0x5a5a5a5a;
		int before = atomic_read(&allocs);
		unsigned int left;
		int rc, got;

		WRITE_ONCE(current->fail_nth, n);
		rc = qv7042_adsp_parse_dts(cases[0].np, &para, &size);
		left = READ_ONCE(current->fail_nth);
		WRITE_ONCE(current->fail_nth, 0);
		got = atomic_read(&allocs) - before;
		used += scnprintf(failslab_result + used, sizeof(failslab_result) - used,
				  "nth=%u rc=%d allocs=%d injected=%d untouched=%d\n", n, rc, got,
				  left == 0, para == &sentinel && size == 0x5a5a5a5a);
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

static ssize_t control_write(struct file *file, const char __user *ubuf, size_t len,
			     loff_t *ppos)
{
	char cmd[32];
	unsigned long loops;

	if (len >= sizeof(cmd))
		return -EINVAL;
	if (copy_from_user(cmd, ubuf, len))
		return -EFAULT;
	cmd[len] = 0;
	strim(cmd);

	mutex_lock(&control_lock);
	if (!strcmp(cmd, "free")) {
		free_blocks();
	} else if (!strncmp(cmd, "stress ", 7) && !kstrtoul(cmd + 7, 10, &loops)) {
		stress(loops);
	} else if (!strcmp(cmd, "failslab")) {
		failslab();
	} else {
		mutex_unlock(&control_lock);
		return -EINVAL;
	}
	mutex_unlock(&control_lock);
	return len;
}

static const struct file_operations control_fops = {
	.owner = THIS_MODULE,
	.write = control_write,
	.llseek = noop_llseek,
};

static int __init qv7042_test_init(void)
{
	struct device_node *np;
	int i = 0, rc;

	rc = register_kprobe(&alloc_probe);
	if (rc) {
		pr_err(MARK "cannot probe qv7042_kzalloc: %d\n", rc);
		return rc;
	}

	for_each_compatible_node(np, NULL, QV7042_COMPATIBLE)
		n_cases++;
	cases = vzalloc(array_size(max(n_cases, 1), sizeof(*cases)));
	if (!cases) {
		unregister_kprobe(&alloc_probe);
		return -ENOMEM;
	}
	for_each_compatible_node(np, NULL, QV7042_COMPATIBLE) {
		if (i == n_cases) {
			of_node_put(np);
			break;
		}
		cases[i++].np = of_node_get(np);
	}
	n_cases = i;

	dir = debugfs_create_dir("qv7042_adsp_dts_test", NULL);
	for (i = 0; i < n_cases; i++) {
		struct dentry *d;

		if (parse_case(&cases[i]))
			continue;
		d = debugfs_create_dir(kbasename(cases[i].np->full_name), dir);
		debugfs_create_blob("block", 0400, d, &cases[i].blob);
	}
	np = of_find_node_by_path("/");
	null_calls(np);
	of_node_put(np);
	debugfs_create_file("control", 0200, dir, NULL, &control_fops);
	debugfs_create_blob("stress", 0400, dir, &stress_blob);
	debugfs_create_blob("failslab", 0400, dir, &failslab_blob);
	pr_info(MARK "loaded cases=%d\n", n_cases);
	return 0;
}

static void __exit qv7042_test_exit(void)
{
	int i;

	debugfs_remove_recursive(dir);
	free_blocks();
	for (i = 0; i < n_cases; i++)
		of_node_put(cases[i].np);
	vfree(cases);
	unregister_kprobe(&alloc_probe);
}

module_init(qv7042_test_init);
module_exit(qv7042_test_exit);

MODULE_LICENSE("GPL v2");
MODULE_DESCRIPTION("in-kernel test caller of qv7042_adsp_parse_dts");
