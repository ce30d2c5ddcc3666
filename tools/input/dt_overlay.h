// Applying overlays (.dtbo, or /plugin/ sources) to a base tree with libfdt's
// own fdt_overlay_apply, as fdtoverlay and boot loaders do.
#ifndef DT_OVERLAY_H
#define DT_OVERLAY_H

#include "dt_input.h"

#include <string>
#include <vector>

// Whether the node, at depth (as fdt_next_node counts it) in a walk of the
// tree, marks the tree as an overlay: it is /__fixups__, or an __overlay__
// under a child of the root (a fragment).
bool dt_overlay_mark(const void *fdt, int node, int depth);

// A tree that is an overlay: it has /__fixups__, or a fragment with __overlay__.
bool dt_is_overlay(const dt_blob &blob);

// The base with each overlay applied in turn; overlays are loaded like any
// input (so sources go through cpp with the include directories). Throws
// tool_error naming the overlay that could not be applied.
dt_blob dt_apply_overlays(dt_blob base, const std::vector<std::string> &overlays,
			  const std::vector<std::string> &include_dirs);

// One overlay already loaded, checked first (dt_overlay_check.h).
dt_blob dt_apply_overlay(dt_blob base, const dt_blob &overlay);

#endif
