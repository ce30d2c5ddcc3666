// Trees for the robustness suites and a direct, per-thread parse.
#include "robust_support.h"

#include "tools/tool_error.h"

#include <stdexcept>

dt_blob dts_blob(const std::string &source)
{
	return dt_compile_text("<dts text>", source);
}

dt_blob example_blob()
{
	return dt_load(QV7042_EXAMPLE_DTS);
}

std::string chip_source(const std::string &props)
{
	return "/dts-v1/;\n/ {\n\twlc@3b {\n\t\tcompatible = \"qv7042,adsp\";\n" + props + "\n\t};\n};\n";
}

direct_parse parse_direct(const dt_blob &blob, int node, qv7042_adsp_config *para_before,
			  u32 size_before, long fail_at)
{
	device_node np{ blob.data.data(), node };
	parse_options o;
	o.set_mask = false;
	o.keep_block = true;
	o.fail_at = fail_at;
	o.para_before = para_before;
	o.size_before = size_before;
	return parse_once(&np, o);
}

std::vector<unsigned char> block_of(const direct_parse &p)
{
	const unsigned char *b = reinterpret_cast<const unsigned char *>(p.para);
	return std::vector<unsigned char>(b, b + p.size);
}
