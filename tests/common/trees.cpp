// Trees from .dts text and direct parses, for every suite.
#include "trees.h"

// The text goes in as it is, so each property must bring its own semicolon; an empty string leaves
// only compatible.
std::string chip_source(const std::string &props)
{
	return "/dts-v1/;\n/ {\n\tchip {\n\t\tcompatible = \"qv7042,adsp\";\n" + props + "\n\t};\n};\n";
}

dt_blob compile_dts_text(const std::string &source)
{
	return dt_compile_text("<test source>", source);
}

// o is a copy, so forcing keep_block doesn't change the caller's options.
parse_result parse_direct(device_node *np, parse_options o)
{
	o.keep_block = true;
	return parse_once(np, o);
}

parse_result parse_direct(const dt_blob &blob, int node, parse_options o)
{
	device_node np{ blob.data.data(), node };
	return parse_direct(&np, o);
}

// Copies the bytes, so the result outlives a kfree of para.
std::vector<unsigned char> kept_block(const parse_result &p)
{
	const unsigned char *b = reinterpret_cast<const unsigned char *>(p.para);
	return p.para ? std::vector<unsigned char>(b, b + p.size) : std::vector<unsigned char>();
}
