// Property lines of one node, for a program that builds its own tree from them.
#include "node_text.h"

#include <cstdio>

extern "C" {
#include <libfdt.h>
}

// Builds the text in one pass over the node's properties, in blob order, below a comment line with
// the node's path, or "?" when fdt_get_path fails.
std::string node_property_lines(const dt_blob &blob, int node)
{
	const void *fdt = blob.data.data();
	char path[4096];
	std::string out = "// ";
	out += fdt_get_path(fdt, node, path, sizeof(path)) == 0 ? path : "?";
	out += '\n';
	int prop;
	fdt_for_each_property_offset(prop, fdt, node)
	{
		const char *name = nullptr;
		int len = 0;
		const unsigned char *v =
			static_cast<const unsigned char *>(fdt_getprop_by_offset(fdt, prop, &name, &len));
		if (!v || !name)
			continue;
		out += '\t';
		out += name;
		if (len > 0) {
			out += " = [";
			for (int i = 0; i < len; i++) {
				// Holds a space, two digits and the NUL; the first byte goes without the space.
				char hex[4];
				snprintf(hex, sizeof(hex), i ? " %02x" : "%02x", v[i]);
				out += hex;
			}
			out += ']';
		}
		out += ";\n";
	}
	return out;
}
