// What an overlay must hold before libfdt's fdt_overlay_apply may touch it:
// libfdt 1.6.1 trusts the fixups' offsets and recurses over the nodes.
#ifndef DT_OVERLAY_CHECK_H
#define DT_OVERLAY_CHECK_H

#include "dt_input.h"

// Throws tool_error naming the overlay when a node is nested deeper than
// dt_max_depth (libfdt recurses once a level), or a fixup in __fixups__ or
// __local_fixups__ is malformed, names what the overlay lacks, or has a
// 32-bit cell at an offset that does not lie wholly inside its property
// (libfdt reads and writes there unchecked).
void dt_check_overlay(const dt_blob &overlay);

#endif
