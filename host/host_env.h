// Host side of the kernel seam: what tools and tests use to drive the parser in
// userspace (a node over a DTB in memory, counting allocation, the log sink).
#ifndef HOST_ENV_H
#define HOST_ENV_H

#include <cstddef>
#include <string>
#include <vector>

// One property of a node as the flattened tree holds it.
struct host_fdt_property {
	const char *name;
	const unsigned char *value; // into the blob
	int len;
};

// A node is a flattened tree in memory and a node offset in it.
struct device_node {
	const void *blob;
	int offset;
	// The node's properties listed once (host_fdt_list_properties), or null.
	// With the list, a look-up walks it comparing names, as the kernel's
	// of_find_property walks its node's; without it, each look-up is libfdt's
	// checked walk of the node's properties from the first, and a parse makes
	// over a hundred look-ups (what each costs: docs/bench.md).
	const std::vector<host_fdt_property> *properties = nullptr;
};

// The properties of the node at offset in blob, in the blob's order, as
// libfdt's look-up sees them (one whose name cannot be read is left out: no
// look-up could find it). The blob must outlive the list and stay unchanged.
std::vector<host_fdt_property> host_fdt_list_properties(const void *blob, int offset);

// --- allocation (qv7042_kzalloc / kfree) -------------------------------------
struct host_alloc_stats {
	long allocs;   // successful allocations
	long frees;    // kfree of a non-null pointer
	long attempts; // every call, failed ones included
};

// The n-th allocation attempt from now on (1-based) returns null; 0 disables.
void host_alloc_fail_at(long n);
host_alloc_stats host_alloc_get_stats();

// --- log (_printk) -----------------------------------------------------------
// Called once per _printk call with the level digit (-1 when the format had no
// level header) and the formatted text, one trailing newline dropped.
using host_printk_sink = void (*)(void *ctx, int level, const std::string &text);
// Installs the sink for the calling thread; threads without one discard their
// lines. The previous sink and its context come back through the last two.
void host_set_printk_sink(host_printk_sink sink, void *ctx, host_printk_sink *old_sink = nullptr,
			  void **old_ctx = nullptr);

// The form dmesg --raw prints: "<L>text" ("text" alone without a level).
std::string host_log_line(int level, const std::string &text);

// --- property look-ups (of_get_property) ------------------------------------
// Called for every look-up with the name asked for and what was found (value
// null when the property is missing). Per thread, like the sink.
using host_property_observer = void (*)(void *ctx, const device_node *np, const char *name,
					 const void *value, int len);
void host_set_property_observer(host_property_observer obs, void *ctx,
				host_property_observer *old_obs = nullptr, void **old_ctx = nullptr);

#endif
