// of_get_property over an unflattened node (see of_live.h): the kernel's
// of_find_property, a walk of the node's property list comparing names as its
// strcmp does, without its lock, which a userspace benchmark has no use for.
#include "of_live.h"

#include "host_hook.h"

#include "../include/kernel/kernel_env.h"

#include <cstring>
#include <stdexcept>

extern "C" {
#include <libfdt.h>
}

namespace {
thread_local host_hook<host_property_observer> observer;

// strcmp as the kernel's generic lib/string.c writes it, a byte at a time. The
// C library's vector strcmp takes a path that depends on where each string
// lies in its page, so that moving the module's names by a few bytes (any
// change to its constant data) moved a parse's count by thousands of
// instructions; a byte at a time costs the same wherever the names lie.
int name_cmp(const char *cs, const char *ct)
{
	unsigned char c1, c2;

	do {
		c1 = (unsigned char)*cs++;
		c2 = (unsigned char)*ct++;
		if (c1 != c2)
			return c1 < c2 ? -1 : 1;
	} while (c1);
	return 0;
}
} // namespace

void host_set_property_observer(host_property_observer obs, void *ctx,
				host_property_observer *old_obs, void **old_ctx)
{
	host_hook_swap(observer, obs, ctx, old_obs, old_ctx);
}

std::unique_ptr<host_live_tree> host_live_unflatten(const void *blob, int offset)
{
	auto t = std::make_unique<host_live_tree>();
	bool has_name = false;
	int prop;

	t->node.fdt = device_node{ blob, offset };
	fdt_for_each_property_offset(prop, blob, offset) {
		const char *name;
		int len;
		const void *value = fdt_getprop_by_offset(blob, prop, &name, &len);

		if (!value || !name)
			throw std::runtime_error("unflatten: unreadable property");
		has_name |= strcmp(name, "name") == 0;
		t->props.push_back(host_live_property{ name, len, value, nullptr });
	}
	if (!has_name) {
		const char *full = fdt_get_name(blob, offset, nullptr);
		if (!full)
			throw std::runtime_error("unflatten: node without a name");
		const char *at = strrchr(full, '@');
		t->unit_name.assign(full, at ? (size_t)(at - full) : strlen(full));
		t->props.push_back(host_live_property{ "name", (int)t->unit_name.size() + 1,
						       t->unit_name.c_str(), nullptr });
	}
	// Linked only once the vector holds every entry, so no pointer moves.
	for (size_t i = 0; i + 1 < t->props.size(); i++)
		t->props[i].next = &t->props[i + 1];
	t->node.properties = t->props.empty() ? nullptr : t->props.data();
	return t;
}

extern "C" const void *of_get_property(const struct device_node *np, const char *name, int *lenp)
{
	const host_live_property *pp = nullptr;

	if (np) {
		const host_live_node *node = reinterpret_cast<const host_live_node *>(np);

		for (pp = node->properties; pp; pp = pp->next) {
			if (name_cmp(pp->name, name) == 0)
				break;
		}
	}
	if (observer.fn)
		observer.fn(observer.ctx, np, name, pp ? pp->value : nullptr, pp ? pp->length : 0);
	// Like the kernel, *lenp is only written for a property that exists.
	if (pp && lenp)
		*lenp = pp->length;
	return pp ? pp->value : nullptr;
}
