// The tool's look-up: of_get_property over libfdt (host/of_fdt.cpp); a node is
// the DTB and the node's offset in it.
#include "bench_seam.h"

const char bench_seam_name[] = "fdt";

void bench_attach_seam(bench_tree &tree)
{
	auto node = std::make_shared<device_node>(device_node{ tree.dtb.data(), tree.node });

	tree.np = node.get();
	tree.seam_node = std::move(node);
}
