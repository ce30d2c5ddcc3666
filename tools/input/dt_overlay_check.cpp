// The overlay's depth, then each fixup against the property it patches, in
// walks that use no recursion of their own.
#include "dt_overlay_check.h"
#include "dt_util.h"
#include "tools/tool_error.h"

#include <cstring>
#include <string_view>
#include <vector>

extern "C" {
#include <libfdt.h>
}

namespace {
void check_depth(const dt_blob &overlay)
{
	const void *fdt = overlay.data.data();
	int depth = 0;
	for (int node = 0; node >= 0 && depth >= 0; node = fdt_next_node(fdt, node, &depth))
		if (depth > dt_max_depth)
			throw tool_error(overlay.path, "nodes nested more than " + std::to_string(dt_max_depth) +
							       " deep");
}

// A phandle cell at offset, inside a property of len bytes.
bool cell_inside(unsigned long long offset, int len)
{
	return len >= 4 && offset <= (unsigned long long)len - 4;
}

// "<path>:<property>:<offset>", split as libfdt splits it (the first two
// colons), with a decimal offset; false when it is not that.
bool split_fixup(std::string_view ref, std::string_view &path, std::string_view &prop,
		 unsigned long long &offset)
{
	size_t c1 = ref.find(':');
	size_t c2 = c1 == std::string_view::npos ? c1 : ref.find(':', c1 + 1);
	if (c2 == std::string_view::npos || c1 == 0 || c2 == c1 + 1 || c2 + 1 == ref.size() ||
	    ref.size() - c2 - 1 > 10)
		return false;
	path = ref.substr(0, c1);
	prop = ref.substr(c1 + 1, c2 - c1 - 1);
	offset = 0;
	for (char ch : ref.substr(c2 + 1)) {
		if (ch < '0' || ch > '9')
			return false;
		offset = offset * 10 + (unsigned)(ch - '0');
	}
	return true;
}

// Each entry of each label in __fixups__.
void check_fixups(const dt_blob &overlay)
{
	const void *fdt = overlay.data.data();
	int fixups = fdt_subnode_offset(fdt, 0, "__fixups__");
	if (fixups < 0)
		return;
	for (const host_fdt_property &p : host_fdt_list_properties(fdt, fixups)) {
		const char *end = reinterpret_cast<const char *>(p.value) + p.len;
		dt_each_string(p.value, (size_t)p.len, [&](std::string_view ref) {
			std::string where = "fixup \"" + std::string(ref) + "\" of label &" + p.name;
			std::string_view path, prop;
			unsigned long long offset = 0;
			if (ref.data() + ref.size() == end)
				throw tool_error(overlay.path, "the fixups of label &" + std::string(p.name) +
								       " do not end in a NUL");
			if (!split_fixup(ref, path, prop, offset))
				throw tool_error(overlay.path, where + " is not <node path>:<property>:<offset>");
			int node = fdt_path_offset_namelen(fdt, path.data(), (int)path.size());
			if (node < 0)
				throw tool_error(overlay.path, where + " names a node the overlay does not have");
			int len = 0;
			if (!fdt_getprop_namelen(fdt, node, prop.data(), (int)prop.size(), &len))
				throw tool_error(overlay.path, where + " names a property its node does not have");
			if (!cell_inside(offset, len))
				throw tool_error(overlay.path, where + " lies outside the property (" +
								       std::to_string(len) + " bytes)");
		});
	}
}

// __local_fixups__ mirrors the overlay's own nodes: each of its properties
// lists the offsets of phandle cells in the property of that name of the
// node at the same path.
void check_local_fixups(const dt_blob &overlay)
{
	const void *fdt = overlay.data.data();
	int local = fdt_subnode_offset(fdt, 0, "__local_fixups__");
	if (local < 0)
		return;
	// The overlay's node for each level of the walk below __local_fixups__.
	std::vector<int> mirror = { 0 };
	int depth = 0;
	for (int node = local; node >= 0 && (node == local || depth > 0);
	     node = fdt_next_node(fdt, node, &depth)) {
		if (node != local) {
			mirror.resize((size_t)depth);
			const char *name = fdt_get_name(fdt, node, nullptr);
			int twin = name ? fdt_subnode_offset(fdt, mirror.back(), name) : -FDT_ERR_BADSTRUCTURE;
			if (twin < 0)
				throw tool_error(overlay.path, "__local_fixups__ has " + dt_node_path(fdt, node) +
								       ", which is not a node of the overlay");
			mirror.push_back(twin);
		}
		int twin = mirror.back();
		for (const host_fdt_property &p : host_fdt_list_properties(fdt, node)) {
			int len = 0;
			std::string what = "local fixup of " + std::string(p.name) + " in " + dt_node_path(fdt, twin);
			if (!fdt_getprop(fdt, twin, p.name, &len))
				throw tool_error(overlay.path, what + ": the node has no such property");
			if (p.len % 4 != 0)
				throw tool_error(overlay.path, what + ": " + std::to_string(p.len) +
								       " bytes, not whole 32-bit offsets");
			for (int i = 0; i < p.len; i += 4) {
				uint32_t offset = fdt32_ld(reinterpret_cast<const fdt32_t *>(p.value + i));
				if (!cell_inside(offset, len))
					throw tool_error(overlay.path, what + ": offset " + std::to_string(offset) +
									       " lies outside the property (" +
									       std::to_string(len) + " bytes)");
			}
		}
	}
}
} // namespace

void dt_check_overlay(const dt_blob &overlay)
{
	check_depth(overlay);
	check_fixups(overlay);
	check_local_fixups(overlay);
}
