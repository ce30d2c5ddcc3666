/* SPDX-License-Identifier: GPL-2.0 */
/* The parse's log tag, for the test-only modules that set its mask (the
 * benchmark and the guest side of kernel/differential). The tag is not
 * exported (the module exports only its entry point) and kallsyms keeps no
 * data symbols of modules without KALLSYMS_ALL, so the caller names it: the
 * address of the module's .data from sysfs and the tag's offset in it from
 * the .ko's symbol table. Checked before it is used.
 */
#ifndef QV7042_TEST_LOG_TAG_H
#define QV7042_TEST_LOG_TAG_H

#include <linux/kallsyms.h>
#include <linux/string.h>
#include <linux/uaccess.h>

#include "qv7042_adsp/qv7042_props.h"

/* The head of the module's tag: its name, then its mask. */
struct qv7042_test_tag {
	const char *name;
	u32 level;
};

static inline struct qv7042_test_tag *qv7042_find_log_tag(unsigned long data_base,
							  unsigned long tag_off)
{
	static const char want[] = QV7042_LOG_TAG_TEXT;
	static const char owner[] = " [qv7042_adsp_dts]";
	struct qv7042_test_tag *tag = (struct qv7042_test_tag *)(data_base + tag_off);
	char name[sizeof(want)], sym[KSYM_SYMBOL_LEN];
	int n;

	if (!data_base)
		return NULL;
	/* sprint_symbol names the module an address lies in, data included. */
	n = sprint_symbol(sym, (unsigned long)tag);
	if (n < (int)sizeof(owner) - 1 || strcmp(sym + n - (sizeof(owner) - 1), owner))
		return NULL;
	if (copy_from_kernel_nofault(name, tag->name, sizeof(name)) ||
	    memcmp(name, want, sizeof(want)))
		return NULL;
	return tag;
}

#endif
