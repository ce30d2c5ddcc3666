// Overlays applied one after another to a copy of the base that has room for them.
#include "dt_overlay.h"
#include "tool_error.h"

extern "C" {
#include <libfdt.h>
}

// Recognises overlays and merges them into a base tree. A blob counts as an overlay when its root
// has __fixups__ or a child of the root holds __overlay__; dt_apply_overlays refuses any other.
// Each merged result becomes the base for the next path, so order matters: a later overlay can
// target nodes an earlier one added.
bool dt_is_overlay(const dt_blob &blob)
{
	const void *fdt = blob.data.data();
	if (fdt_subnode_offset(fdt, 0, "__fixups__") >= 0)
		return true;
	int child;
	fdt_for_each_subnode(child, fdt, 0)
		if (fdt_subnode_offset(fdt, child, "__overlay__") >= 0)
			return true;
	return false;
}

namespace {
std::string why_not_applied(const dt_blob &base, int rc)
{
	std::string why = std::string("cannot be applied to ") + base.path + ": " + fdt_strerror(rc);
	if (rc == -FDT_ERR_NOTFOUND && fdt_subnode_offset(base.data.data(), 0, "__symbols__") < 0)
		why += " (the base has no __symbols__, so no label of the overlay can be found: "
		       "compile it with dtc -@, or give its source)";
	else if (rc == -FDT_ERR_NOTFOUND)
		why += " (a target or a label of the overlay is not in the base)";
	return why;
}
} // namespace

dt_blob dt_apply_overlays(dt_blob base, const std::vector<std::string> &overlays,
			  const std::vector<std::string> &include_dirs)
{
	for (const std::string &path : overlays) {
		dt_blob overlay = dt_load(path, include_dirs);
		if (!dt_is_overlay(overlay))
			throw tool_error(path, "not an overlay: it has no fragment with __overlay__ "
					       "(an overlay source starts with /dts-v1/; /plugin/;)");
		// fdt_overlay_apply changes both trees and needs the room in the base;
		// each try starts from fresh copies.
		std::vector<char> merged;
		// Starting as "no space" makes the loop run at least once. A 1000-byte overlay gets 6096
		// bytes of room, then 24384; success or any other error stops the retries.
		int rc = -FDT_ERR_NOSPACE;
		for (size_t room = 2 * overlay.data.size() + 4096; rc == -FDT_ERR_NOSPACE && room < (1u << 30);
		     room *= 4) {
			merged.assign(base.data.size() + room, 0);
			std::vector<char> fdto = overlay.data;
			// Copies the base and records the larger buffer as its total size, which gives libfdt
			// the room to insert into.
			rc = fdt_open_into(base.data.data(), merged.data(), (int)merged.size());
			if (rc == 0)
				rc = fdt_overlay_apply(merged.data(), fdto.data());
		}
		if (rc != 0)
			throw tool_error(path, why_not_applied(base, rc));
		// Packing lowers the total size in the header, so it must precede the resize that cuts the
		// unused room.
		fdt_pack(merged.data());
		merged.resize(fdt_totalsize(merged.data()));
		base = dt_from_bytes(base.path, std::move(merged));
	}
	return base;
}
