// Shared helpers of the tool suites.
#include "tool_support.h"
#include "tools/parse_run.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

// Turns a small device tree change into the block parsed from it: base_with writes the source into
// the scratch directory and returns its path, which block_of loads and parses, throwing on
// failure.
std::string fixture(const std::string &name)
{
	return std::string(TOOL_FIXTURE_DIR) + "/" + name;
}

const std::string &scratch_dir()
{
	static const std::string dir = [] {
		std::string tmpl = (std::filesystem::temp_directory_path() / "qv7042-tool-XXXXXX").string();
		if (!mkdtemp(tmpl.data()))
			throw std::runtime_error("mkdtemp failed");
		static std::string keep = tmpl;
		// The captureless handler can reach only a static, hence keep; registering after keep is
		// built makes the handler run before keep is destroyed.
		std::atexit([] { std::filesystem::remove_all(keep); });
		return tmpl;
	}();
	return dir;
}

std::string write_scratch(const std::string &name, const std::string &content)
{
	std::string path = scratch_dir() + "/" + name;
	std::ofstream out(path, std::ios::binary);
	out << content;
	if (!out)
		throw std::runtime_error("cannot write " + path);
	return path;
}

std::string base_with(const std::string &name, const std::string &change)
{
	// Coming after the include, the &wlc body overrides base properties of the same name.
	return write_scratch(name + ".dts", "/include/ \"" + fixture("base.dts") + "\"\n&wlc {\n" +
						    change + "\n};\n");
}

std::vector<unsigned char> block_of(const std::string &dts_path)
{
	dt_blob blob = dt_load(dts_path);
	// Mask 0 turns the log lines off.
	parse_result r = parse_node(blob, dt_choose_node(blob, "").offset, 0);
	if (r.rc != 0)
		throw std::runtime_error("parse of " + dts_path + " returned " + std::to_string(r.rc));
	return r.block;
}
