// Trees from .dts text and direct parses, for every suite.
#include "trees.h"
#include "tools/input/run_program.h"
#include "tools/tool_error.h"

// The lines go in verbatim, so each property in props needs its own semicolon.
std::string chip_source(const std::string &props)
{
	return "/dts-v1/;\n/ {\n\tchip {\n\t\tcompatible = \"qv7042,adsp\";\n" + props + "\n\t};\n};\n";
}

dt_blob compile_dts_text(const std::string &source)
{
	const char where[] = "<test source>";
	// The final "-" makes dtc read the source from stdin, and "-o -" sends the blob to stdout.
	program_result r = run_program({ "dtc", "-q", "-I", "dts", "-O", "dtb", "-o", "-", "-" }, source);
	if (r.status != 0)
		throw tool_error(where, "dtc failed:\n" + r.err);
	return dt_from_bytes(where, std::vector<char>(r.out.begin(), r.out.end()));
}

parse_result parse_direct(device_node *np, parse_options o)
{
	// o is a by-value copy, so the caller's options stay unchanged.
	o.keep_block = true;
	return parse_once(np, o);
}

parse_result parse_direct(const dt_blob &blob, int node, parse_options o)
{
	device_node np{ blob.data.data(), node };
	return parse_direct(&np, o);
}

std::vector<unsigned char> kept_block(const parse_result &p)
{
	const unsigned char *b = reinterpret_cast<const unsigned char *>(p.para);
	// This copies the bytes and frees nothing, so the caller still owes the kfree.
	return p.para ? std::vector<unsigned char>(b, b + p.size) : std::vector<unsigned char>();
}
