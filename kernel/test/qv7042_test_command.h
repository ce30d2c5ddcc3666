/* SPDX-License-Identifier: GPL-2.0 */
/* The commands the test-only modules take through a debugfs file: a name
 * alone, or a name, one space and a decimal number, with surrounding white
 * space ignored. One table a module, one parser for all of them.
 */
#ifndef QV7042_TEST_COMMAND_H
#define QV7042_TEST_COMMAND_H

#include <linux/err.h>
#include <linux/fs.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/mutex.h>
#include <linux/slab.h>
#include <linux/string.h>

/* The longest command written at once; longer writes are refused whole. */
#define QV7042_COMMAND_MAX 31

struct qv7042_command {
	const char *name;
	bool takes_number;
	/* 0 on success, or an errno the write returns; number is 0 for a row
	 * without one.
	 */
	int (*run)(unsigned long number);
};

/* A control file's commands, handed to debugfs_create_file as its data with
 * qv7042_command_fops. With busy set, a write that finds that mutex held gets
 * -EBUSY rather than waiting (a command whose parse oopsed never lets go).
 */
struct qv7042_commands {
	const struct qv7042_command *cmds;
	size_t n;
	struct mutex *busy;
};

/* Runs the row the user's write names. Returns len when the row ran and gave
 * 0, -EINVAL for a command no row takes, -EFAULT for a buffer that cannot be
 * read, -EBUSY (above), or the row's own error.
 */
static inline ssize_t qv7042_command_write(struct file *file, const char __user *ubuf,
					   size_t len, loff_t *ppos)
{
	const struct qv7042_commands *set = file->private_data;
	unsigned long number = 0;
	char *buf, *cmd, *arg;
	int rc = -EINVAL;
	size_t i;

	if (len > QV7042_COMMAND_MAX)
		return -EINVAL;
	buf = memdup_user_nul(ubuf, len);
	if (IS_ERR(buf))
		return PTR_ERR(buf);
	cmd = strim(buf);
	arg = strchr(cmd, ' ');
	if (arg)
		*arg++ = 0;
	if (set->busy && !mutex_trylock(set->busy)) {
		kfree(buf);
		return -EBUSY;
	}
	for (i = 0; i < set->n; i++) {
		if (strcmp(cmd, set->cmds[i].name))
			continue;
		if (set->cmds[i].takes_number ? arg && !kstrtoul(arg, 10, &number) : !arg)
			rc = set->cmds[i].run(number);
		break;
	}
	if (set->busy)
		mutex_unlock(set->busy);
	kfree(buf);
	return rc ? rc : len;
}

static const struct file_operations qv7042_command_fops = {
	.owner = THIS_MODULE,
	.open = simple_open,
	.write = qv7042_command_write,
	.llseek = noop_llseek,
};

#endif
