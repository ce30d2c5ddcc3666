// libfdt's look-up: of_get_property over libfdt (host/of_fdt.cpp) on a node
// that is the DTB and the node's offset in it, with no property list, as the
// fuzzers and the tests' direct parses use it (the tool lists its node's
// properties once: host_fdt_list_properties).
#include "bench_seam.h"

const char bench_seam_name[] = "fdt";

void bench_attach_seam(bench_tree &tree)
{
	auto node = std::make_shared<device_node>(device_node{ tree.dtb.data(), tree.node });

	tree.np = node.get();
	tree.seam_node = std::move(node);
}
