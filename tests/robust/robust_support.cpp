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

namespace {
void collect(void *ctx, int level, const std::string &text)
{
	static_cast<std::vector<std::string> *>(ctx)->push_back(host_log_line(level, text));
}
} // namespace

direct_parse parse_direct(const dt_blob &blob, int node, qv7042_adsp_config *para_before,
			  u32 size_before)
{
	direct_parse p;
	device_node np{ blob.data.data(), node };
	p.para = para_before;
	p.size = size_before;

	host_printk_sink old_sink;
	void *old_ctx;
	host_set_printk_sink(collect, &p.log, &old_sink, &old_ctx);
	host_alloc_stats before = host_alloc_get_stats();
	p.rc = qv7042_adsp_parse_dts(&np, &p.para, &p.size);
	host_alloc_stats after = host_alloc_get_stats();
	host_set_printk_sink(old_sink, old_ctx);
	p.allocs = after.allocs - before.allocs;
	p.frees = after.frees - before.frees;
	return p;
}

std::vector<unsigned char> block_of(const direct_parse &p)
{
	const unsigned char *b = reinterpret_cast<const unsigned char *>(p.para);
	return std::vector<unsigned char>(b, b + p.size);
}
