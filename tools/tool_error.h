// The tool's one error shape, reported as "qv7042-dts: error: <where>: <why>".
#ifndef TOOL_ERROR_H
#define TOOL_ERROR_H

#include <stdexcept>
#include <string>

struct tool_error : std::runtime_error {
	std::string where;
	std::string why;
	// Lines another program wrote (cpp's or dtc's message), shown after the
	// error line as they were laid out.
	std::string more;

	tool_error(std::string w, std::string y, std::string m = "")
		: std::runtime_error(w + ": " + y + (m.empty() ? "" : "\n" + m)), where(std::move(w)),
		  why(std::move(y)), more(std::move(m))
	{
	}
};

#endif
