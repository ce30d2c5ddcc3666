// Property lines of one node, for a program that builds its own tree from them.
#include "node_text.h"
#include "tools/input/dt_util.h"
#include "tools/hex_text.h"
#include "tools/shown_text.h"

std::string node_property_lines(const dt_blob &blob, int node)
{
	const void *fdt = blob.data.data();
	std::string out = "// " + shown(dt_node_path(fdt, node)) + '\n';
	for (const host_fdt_property &p : host_fdt_list_properties(fdt, node)) {
		out += '\t';
		out += shown(p.name);
		if (p.len > 0) {
			out += " = [";
			out += hex_pairs(p.value, (size_t)p.len);
			out += ']';
		}
		out += ";\n";
	}
	return out;
}
