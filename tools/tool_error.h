// The tool's one error shape, reported as "qv7042-dts: error: <where>: <why>".
#ifndef TOOL_ERROR_H
#define TOOL_ERROR_H

#include <stdexcept>
#include <string>

struct tool_error : std::runtime_error {
	std::string where;
	std::string why;

	tool_error(std::string w, std::string y)
		: std::runtime_error(w + ": " + y), where(std::move(w)), why(std::move(y))
	{
	}
};

#endif
