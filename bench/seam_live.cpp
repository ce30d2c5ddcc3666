// The kernel's look-up: of_get_property over the node unflattened
// (host/of_live.cpp), its properties in a list walked with strcmp.
#include "bench_seam.h"

#include "../host/of_live.h"

const char bench_seam_name[] = "live";

void bench_attach_seam(bench_tree &tree)
{
	std::shared_ptr<host_live_tree> live = host_live_unflatten(tree.dtb.data(), tree.node);

	tree.np = host_live_np(*live);
	tree.seam_node = std::move(live);
}
