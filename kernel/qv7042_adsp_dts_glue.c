// SPDX-License-Identifier: GPL-2.0
/* qv7042_adsp_dts: module metadata, the export of the entry point, and the
 * one allocation wrapper the C++ code needs (kzalloc is a kernel inline).
 */
#include <linux/module.h>
#include <linux/slab.h>

#include "qv7042_adsp/qv7042_adsp.h"

void *qv7042_kzalloc(size_t size);

/* kzalloc for the C++ side, which cannot include the kernel's headers. */
void *qv7042_kzalloc(size_t size)
{
	return kzalloc(size, GFP_KERNEL);
}

/* Defined in qv7042_adsp/qv7042_adsp_dts.cpp and documented where it is
 * declared, in qv7042_adsp/qv7042_adsp.h; being C++, it cannot have its export
 * right after it, as checkpatch would have it.
 */
EXPORT_SYMBOL(qv7042_adsp_parse_dts);

MODULE_LICENSE("GPL v2");
MODULE_DESCRIPTION("qv7042 adsp dts module driver");
