// of_get_property over libfdt: a node is a DTB in memory and a node offset.
#include "host_env.h"

#include "host_hook.h"

#include "../include/kernel/kernel_env.h"

#include <cstring>

extern "C" {
#include <libfdt.h>
}

namespace {
thread_local host_hook<host_property_observer> observer;
} // namespace

void host_set_property_observer(host_property_observer obs, void *ctx,
				host_property_observer *old_obs, void **old_ctx)
{
	host_hook_swap(observer, obs, ctx, old_obs, old_ctx);
}

extern "C" const void *of_get_property(const struct device_node *node, const char *name, int *lenp)
{
	const void *value = nullptr;
	int len = 0;

	if (node && node->properties && name) {
		for (const host_fdt_property &p : *node->properties) {
			if (strcmp(p.name, name) == 0) {
				value = p.value;
				len = p.len;
				break;
			}
		}
	} else if (node && node->blob && name) {
		value = fdt_getprop(node->blob, node->offset, name, &len);
		if (!value)
			len = 0;
	}
	if (observer.fn)
		observer.fn(observer.ctx, node, name, value, len);
	// Like the kernel, *lenp is only written for a property that exists.
	if (value && lenp)
		*lenp = len;
	return value;
}
