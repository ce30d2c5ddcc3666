// SPDX-License-Identifier: GPL-2.0
/* qv7042_adsp_dts: module metadata, the export of the entry point, and the
 * one allocation wrapper the C++ code needs (kzalloc is a kernel inline).
 */
#include <linux/module.h>
#include <linux/slab.h>

#include "qv7042_adsp/qv7042_adsp.h"

void *qv7042_kzalloc(size_t size);

/*
 * kzalloc(sizeof(x), GFP_KERNEL) with a constant size compiles to
 * kmalloc_trace() on the matching kmalloc cache. The C++ side passes the size
 * as an argument, so do here what that inline does for a constant: the same
 * cache, the same call, and so the same slab accounting and debug tracking.
 */
void *qv7042_kzalloc(size_t size)
{
	const gfp_t flags = GFP_KERNEL | __GFP_ZERO;
	unsigned int index;

	if (size > KMALLOC_MAX_CACHE_SIZE)
		return kmalloc_large(size, flags);
	index = __kmalloc_index(size, false);
	if (!index)
		return ZERO_SIZE_PTR;
	return kmalloc_trace(kmalloc_caches[kmalloc_type(flags)][index], flags, size);
}

/* Defined in qv7042_adsp/qv7042_adsp_dts.cpp and documented where it is
 * declared, in qv7042_adsp/qv7042_adsp.h; being C++, it cannot have its export
 * right after it, as checkpatch would have it.
 */
EXPORT_SYMBOL(qv7042_adsp_parse_dts);

MODULE_LICENSE("GPL v2");
MODULE_DESCRIPTION("qv7042 adsp dts module driver");
