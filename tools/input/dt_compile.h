// Compiling device-tree source the way the kernel build does: cpp with the
// kernel's flags, then dtc with symbols, so labels and overlays can be used.
#ifndef DT_COMPILE_H
#define DT_COMPILE_H

#include <string>
#include <vector>

// A source file (path), or source text read from standard input (path "-",
// text given), through cpp and dtc into a blob. Throws tool_error naming
// where, with the whole of cpp's or dtc's message.
std::vector<char> dt_compile_source(const std::string &where, const std::string &path,
				    const std::string &text,
				    const std::vector<std::string> &include_dirs);

#endif
