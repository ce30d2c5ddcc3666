/* SPDX-License-Identifier: GPL-2.0 */
/* The commands the test-only modules take through a debugfs file: a name
 * alone, or a name, one space and a decimal number, with surrounding white
 * space ignored. One table a module, one parser for all of them.
 */
#ifndef QV7042_TEST_COMMAND_H
#define QV7042_TEST_COMMAND_H

#include <linux/err.h>
#include <linux/kernel.h>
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

/* Runs the row of cmds (n of them) the user's write names. Returns len when
 * the row ran and gave 0, -EINVAL for a command no row takes, -EFAULT for a
 * buffer that cannot be read, or the row's own error.
 */
static inline ssize_t qv7042_run_command(const struct qv7042_command *cmds, size_t n,
					 const char __user *ubuf, size_t len)
{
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
	for (i = 0; i < n; i++) {
		if (strcmp(cmd, cmds[i].name))
			continue;
		if (cmds[i].takes_number ? arg && !kstrtoul(arg, 10, &number) : !arg)
			rc = cmds[i].run(number);
		break;
	}
	kfree(buf);
	return rc ? rc : len;
}

#endif
