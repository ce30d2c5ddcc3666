// Drives the real entry point over a node of a DTB in memory.
#include "parse_run.h"

#include "../host/host_env.h"
#include "../qv7042_adsp/qv7042_adsp.h"
#include "../qv7042_adsp/qv7042_log.h"

#include <cstring>

namespace {
void collect(void *ctx, int level, const std::string &text)
{
	static_cast<std::vector<std::string> *>(ctx)->push_back(host_log_line(level, text));
}
} // namespace

parse_result parse_node(const dt_blob &blob, int node_offset, unsigned int log_mask)
{
	parse_result r;
	device_node np{ blob.data.data(), node_offset };
	qv7042_adsp_config *cfg = nullptr;
	u32 size = 0;

	unsigned int old_mask = __atomic_exchange_n(&qv7042_log_tag.level, log_mask, __ATOMIC_RELAXED);
	host_printk_sink old_sink;
	void *old_ctx;
	host_set_printk_sink(collect, &r.log, &old_sink, &old_ctx);
	host_alloc_stats before = host_alloc_get_stats();
	r.rc = qv7042_adsp_parse_dts(&np, &cfg, &size);
	if (r.rc == 0) {
		r.size = size;
		r.block.assign(reinterpret_cast<unsigned char *>(cfg),
			       reinterpret_cast<unsigned char *>(cfg) + size);
		kfree(cfg);
	}
	host_alloc_stats after = host_alloc_get_stats();
	host_set_printk_sink(old_sink, old_ctx);
	__atomic_store_n(&qv7042_log_tag.level, old_mask, __ATOMIC_RELAXED);
	r.allocs = after.allocs - before.allocs;
	r.frees = after.frees - before.frees;
	return r;
}
