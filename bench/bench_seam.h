// The property look-up a benchmark program is linked with: libfdt's checked
// walk of the flattened tree for each look-up (seam_fdt.cpp) or a walk of an
// unflattened node's property list (seam_live.cpp, the kernel's). Each
// program links one.
#ifndef BENCH_SEAM_H
#define BENCH_SEAM_H

#include "bench_fixture.h"

// "fdt" or "live", for the reports.
extern const char bench_seam_name[];

// Sets tree.np (and what owns it) to the tree's node as this seam looks it up.
void bench_attach_seam(bench_tree &tree);

#endif
