// Overlays applied one after another to a copy of the base that has room for them.
#include "dt_overlay.h"
#include "dt_overlay_check.h"
#include "dt_util.h"
#include "tools/tool_error.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libfdt.h>
}

namespace {
// libfdt's node-name rule: the name itself, or the name with a unit address.
bool name_is(const void *fdt, int node, const char *want)
{
	const char *name = fdt_get_name(fdt, node, nullptr);
	size_t n = strlen(want);
	return name && strncmp(name, want, n) == 0 && (name[n] == '\0' || name[n] == '@');
}
} // namespace

bool dt_overlay_mark(const void *fdt, int node, int depth)
{
	return (depth == 1 && name_is(fdt, node, "__fixups__")) || (depth == 2 && name_is(fdt, node, "__overlay__"));
}

// The marks looked for among the nodes of depth 1 and 2.
bool dt_is_overlay(const dt_blob &blob)
{
	const void *fdt = blob.data.data();
	int depth = 0;
	for (int node = 0; node >= 0; node = fdt_next_node(fdt, node, &depth))
		if (depth <= 2 && dt_overlay_mark(fdt, node, depth))
			return true;
	return false;
}

namespace {
std::string string_prop(const void *fdt, int node, const char *name)
{
	int len = 0;
	const char *v = static_cast<const char *>(fdt_getprop(fdt, node, name, &len));
	return v && len > 0 && memchr(v, '\0', (size_t)len) ? std::string(v) : std::string();
}

// A label of __fixups__ that the base resolves: __symbols__ names a node it has.
bool base_has_label(const void *base, const char *label)
{
	int symbols = fdt_subnode_offset(base, 0, "__symbols__");
	std::string path = symbols < 0 ? "" : string_prop(base, symbols, label);
	return !path.empty() && fdt_path_offset(base, path.c_str()) >= 0;
}

// The first thing the overlay refers to that the base does not have, as the
// user wrote it: a fragment's target (target-path, a label, a phandle), then
// any other label its nodes use; "" when every one is there.
std::string missing_reference(const void *base, const void *overlay)
{
	int fragment;
	fdt_for_each_subnode(fragment, overlay, 0)
	{
		if (fdt_subnode_offset(overlay, fragment, "__overlay__") < 0)
			continue;
		std::string target_path = string_prop(overlay, fragment, "target-path");
		if (!target_path.empty() && fdt_path_offset(base, target_path.c_str()) < 0)
			return "target-path \"" + target_path + "\" of " + dt_node_path(overlay, fragment);
	}
	int fixups = fdt_subnode_offset(overlay, 0, "__fixups__");
	// Each fixup is "<node path>:<property>:<offset>"; a fragment's target is
	// "<fragment>:target:0".
	for (bool targets : { true, false }) {
		if (fixups >= 0)
			for (const host_fdt_property &p : host_fdt_list_properties(overlay, fixups)) {
				const char *label = p.name;
				if (base_has_label(base, label))
					continue;
				for (const std::string &ref : dt_strings(p.value, (size_t)p.len)) {
					size_t colon = ref.find(':');
					std::string node = ref.substr(0, colon);
					std::string rest = colon == std::string::npos ? "" : ref.substr(colon + 1);
					bool is_target = rest == "target:0";
					if (is_target && targets)
						return "target <&" + std::string(label) + "> of " + node;
					if (!is_target && !targets)
						return "label &" + std::string(label) + ", used in " +
						       rest.substr(0, rest.find(':')) + " of " + node + ",";
				}
			}
	}
	// A target given as a plain phandle, with no fixup for it.
	fdt_for_each_subnode(fragment, overlay, 0)
	{
		int len = 0;
		const void *t = fdt_getprop(overlay, fragment, "target", &len);
		if (!t || len != 4 || fdt_subnode_offset(overlay, fragment, "__overlay__") < 0)
			continue;
		uint32_t phandle = fdt32_ld(static_cast<const fdt32_t *>(t));
		if (phandle != 0xffffffff && fdt_node_offset_by_phandle(base, phandle) < 0) {
			char hex[16];
			snprintf(hex, sizeof(hex), "0x%x", phandle);
			return "target <" + std::string(hex) + "> of " + dt_node_path(overlay, fragment);
		}
	}
	return "";
}

// The room fdt_overlay_apply can take beyond the base: the overlay's nodes,
// properties and names (at most the overlay itself), and for each of its
// labels a property of the base's __symbols__ whose value is a path of the
// base (no longer than its structure) followed by the label's own path. The
// applied tree is refused past the largest flattened tree.
size_t room_needed(const dt_blob &base, const dt_blob &overlay)
{
	const void *fdto = overlay.data.data();
	size_t room = overlay.data.size() + 64;
	int symbols = fdt_subnode_offset(fdto, 0, "__symbols__");
	if (symbols >= 0)
		for (const host_fdt_property &p : host_fdt_list_properties(fdto, symbols))
			room += 16 + strlen(p.name) + 1 + fdt_size_dt_struct(base.data.data()) + (size_t)p.len;
	return std::min(room, dt_max_blob > base.data.size() ? dt_max_blob - base.data.size() : 0);
}

std::string why_not_applied(const dt_blob &base, const dt_blob &overlay, int rc)
{
	const void *fdt = base.data.data();
	std::string why = std::string("cannot be applied to ") + base.path + ": " + fdt_strerror(rc);
	bool not_found = rc == -FDT_ERR_NOTFOUND || rc == -FDT_ERR_BADPATH;
	std::string missing = not_found ? missing_reference(fdt, overlay.data.data()) : "";
	// A blob without __symbols__ may have been built without -@; a source
	// compiled here has them whenever it has labels.
	if (not_found && !base.from_source && fdt_subnode_offset(fdt, 0, "__symbols__") < 0 &&
	    missing.rfind("target-path ", 0) != 0)
		why += " (the base has no __symbols__, so no label of the overlay can be found: "
		       "compile it with dtc -@, or give its source)";
	else if (!missing.empty())
		why += " (" + missing + " is not in the base)";
	else if (not_found)
		why += " (a target or a label of the overlay is not in the base)";
	return why;
}
} // namespace

dt_blob dt_apply_overlays(dt_blob base, const std::vector<std::string> &overlays,
			  const std::vector<std::string> &include_dirs)
{
	for (const std::string &path : overlays)
		base = dt_apply_overlay(std::move(base), dt_load(path, include_dirs));
	return base;
}

dt_blob dt_apply_overlay(dt_blob base, const dt_blob &overlay)
{
	const std::string &path = overlay.path;
	if (!dt_is_overlay(overlay))
		throw tool_error(path, "not an overlay: it has no fragment with __overlay__ "
				       "(an overlay source starts with /dts-v1/; /plugin/;)");
	dt_check_overlay(overlay);
	// fdt_overlay_apply changes both trees and needs the room in the base;
	// each try starts from fresh copies, up to the most the applied tree
	// can need. FDT_ERR_NOSPACE there is an overlay that will not fit.
	const size_t most = room_needed(base, overlay);
	std::vector<char> merged;
	int rc = -FDT_ERR_NOSPACE;
	for (size_t room = std::min(2 * overlay.data.size() + 4096, most); rc == -FDT_ERR_NOSPACE;
	     room = std::min(room * 4, most)) {
		merged.assign(base.data.size() + room, 0);
		std::vector<char> fdto = overlay.data;
		rc = fdt_open_into(base.data.data(), merged.data(), (int)merged.size());
		if (rc == 0)
			rc = fdt_overlay_apply(merged.data(), fdto.data());
		if (room == most)
			break;
	}
	if (rc == -FDT_ERR_NOSPACE)
		throw tool_error(path, "cannot be applied to " + base.path + ": the applied tree would pass " +
					       std::to_string(base.data.size() + most) + " bytes" +
					       (base.data.size() + most >= dt_max_blob
							? ", more than a flattened tree can hold (arm64 "
							  "Linux boots from " + std::to_string(dt_max_blob) +
								  " at most)"
							: ""));
	if (rc != 0)
		throw tool_error(path, why_not_applied(base, overlay, rc));
	fdt_pack(merged.data());
	merged.resize(fdt_totalsize(merged.data()));
	// libfdt wrote the applied tree from two checked ones, so it is not
	// checked again: fdt_check_full walks a tree once a run, when it is read.
	base.data = std::move(merged);
	return base;
}
