/* SPDX-License-Identifier: GPL-2.0 */
/* kzalloc(size, GFP_KERNEL) for a size known only at run time, made as
 * kzalloc's inline makes it for a constant size: kmalloc_trace() on the
 * matching kmalloc cache, so the same cache, slab accounting and debug
 * tracking. The module's wrapper is this; the benchmark's floor inlines the
 * same allocation without calling into the module.
 */
#ifndef QV7042_KZALLOC_H
#define QV7042_KZALLOC_H

#include <linux/slab.h>

static __always_inline void *qv7042_kzalloc_as_constant(size_t size)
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

#endif
