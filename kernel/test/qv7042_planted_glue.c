// SPDX-License-Identifier: GPL-2.0
/* qv7042_planted: test-only faults for the harness's checker phase. Writing
 * to debugfs qv7042_planted/plant
 * - "kasan" makes an out-of-bounds read of a heap object in C++;
 * - "leak" leaks one 1234-byte object;
 * - "cfi" makes a C++ indirect call through a pointer of the wrong type;
 * - "bounds" reads in C++ past a local array by index (UBSAN array-bounds);
 * - "local-bounds" reads in C++ past a local array through a pointer into it
 *   (UBSAN local-bounds).
 * The last three trap and oops the writing task: write from a process of its
 * own. Loaded only after the clean checks.
 */
#include <linux/debugfs.h>
#include <linux/fs.h>
#include <linux/module.h>
#include <linux/slab.h>
#include <linux/string.h>
#include <linux/uaccess.h>

#include "qv7042_test_command.h"

#define MARK "qv7042_planted: "
#define LEAK_SIZE 1234

/* Defined in qv7042_planted.cpp, for this file alone: a header would only
 * move these two lines (checkpatch's "externs should be avoided").
 */
unsigned char qv7042_planted_read_past(const unsigned char *p, unsigned long n);
long qv7042_planted_call_as_other(void *fn, long arg);
int qv7042_planted_index_past(unsigned long i);
int qv7042_planted_read_local(unsigned long i);

static struct dentry *dir;

static int qv7042_planted_target(const char *s)
{
	return s ? 1 : 0;
}

/* Kept out of the compiler's sight, so that no optimisation (LTO included)
 * turns the indirect call into a direct one, which kCFI would not check: the
 * volatile checkpatch warns of is the point here.
 */
static void *volatile call_target = qv7042_planted_target;

/* One past the last element of the C++ functions' local arrays of four; read at
 * run time, so that no constant reaches the checks.
 */
static volatile unsigned long past_end = 4;

static noinline int qv7042_planted_bounds(unsigned long unused)
{
	pr_info(MARK "bounds read\n");
	pr_info(MARK "bounds read %d (not trapped)\n", qv7042_planted_index_past(past_end));
	return 0;
}

static noinline int qv7042_planted_local_bounds(unsigned long unused)
{
	pr_info(MARK "local-bounds read\n");
	pr_info(MARK "local-bounds read %d (not trapped)\n",
		qv7042_planted_read_local(past_end));
	return 0;
}

static noinline int qv7042_planted_kasan(unsigned long unused)
{
	unsigned char *p = kzalloc(17, GFP_KERNEL);

	if (p)
		pr_info(MARK "kasan read %u\n", qv7042_planted_read_past(p, 17));
	kfree(p);
	return 0;
}

static noinline int qv7042_planted_leak(unsigned long unused)
{
	void *p = kmalloc(LEAK_SIZE, GFP_KERNEL);

	pr_info(MARK "leak %s\n", p ? "made" : "not made");
	return 0;
}

static noinline int qv7042_planted_cfi(unsigned long unused)
{
	pr_info(MARK "cfi call\n");
	pr_info(MARK "cfi call returned %ld (not trapped)\n",
		qv7042_planted_call_as_other(call_target, 1));
	return 0;
}

/* Each fault is a command; none fails the write (what it does is the point). */
static const struct qv7042_command commands[] = {
	{ "kasan", false, qv7042_planted_kasan },
	{ "leak", false, qv7042_planted_leak },
	{ "cfi", false, qv7042_planted_cfi },
	{ "bounds", false, qv7042_planted_bounds },
	{ "local-bounds", false, qv7042_planted_local_bounds },
};
static const struct qv7042_commands plant = { commands, ARRAY_SIZE(commands) };

static int __init qv7042_planted_init(void)
{
	dir = debugfs_create_dir("qv7042_planted", NULL);
	debugfs_create_file("plant", 0200, dir, (void *)&plant, &qv7042_command_fops);
	return 0;
}

static void __exit qv7042_planted_exit(void)
{
	debugfs_remove_recursive(dir);
}

module_init(qv7042_planted_init);
module_exit(qv7042_planted_exit);

MODULE_LICENSE("GPL v2");
MODULE_DESCRIPTION("test-only faults for the kernel's checkers");
