// A node's properties listed once, for of_get_property to walk (host_env.h).
// Apart from of_fdt.cpp, so that a program linking the other seam can still
// link the tools that list their nodes.
#include "host_env.h"

extern "C" {
#include <libfdt.h>
}

std::vector<host_fdt_property> host_fdt_list_properties(const void *blob, int offset)
{
	std::vector<host_fdt_property> list;
	// As fdt_getprop walks them; a property whose name cannot be read is never
	// equal to a name asked for, so it is left out.
	int prop;
	fdt_for_each_property_offset(prop, blob, offset) {
		const char *name = nullptr;
		int len = 0;
		const void *value = fdt_getprop_by_offset(blob, prop, &name, &len);
		if (value && name)
			list.push_back(host_fdt_property{ name, static_cast<const unsigned char *>(value), len });
	}
	return list;
}
