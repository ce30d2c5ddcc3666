// The line of a node and its path, from one walk.
#include "dt_walk.h"

dt_line dt_line_to(const void *fdt, int node)
{
	dt_line line;
	int depth = 0;
	for (int at = 0; at >= 0 && at <= node && depth >= 0; at = fdt_next_node(fdt, at, &depth)) {
		line.resize((size_t)depth);
		line.push_back(at);
		if (at == node)
			return line;
	}
	return {};
}

std::string dt_line_path(const void *fdt, const dt_line &line, size_t n)
{
	std::string path;
	for (size_t i = 0; i < line.size() && i < n; i++) {
		int len = 0;
		const char *name = fdt_get_name(fdt, line[i], &len);
		if (!name)
			return "?";
		path.append(name, (size_t)len);
		path += '/';
	}
	// The root is "/", every other path has no slash at its end.
	if (path.size() > 1)
		path.pop_back();
	return path;
}
