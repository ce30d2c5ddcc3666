// Drives the real entry point over a node, with the log mask, the sink and the
// allocator's counters set up around the call and put back after it.
#include "parse_run.h"

#include "../qv7042_adsp/qv7042_log.h"

namespace {
void collect(void *ctx, int level, const std::string &text)
{
	static_cast<std::vector<std::string> *>(ctx)->push_back(host_log_line(level, text));
}
} // namespace

parse_seam parse_seam_enter(const parse_options &o, std::vector<std::string> *log)
{
	parse_seam s;
	// A relaxed exchange, as anything else that changes the mask at run time.
	if (o.set_mask) {
		s.mask_set = true;
		s.old_mask = __atomic_exchange_n(&qv7042_log_tag.level, o.log_mask, __ATOMIC_RELAXED);
	}
	if (o.sink)
		host_set_printk_sink(o.sink, o.sink_ctx, &s.old_sink, &s.old_ctx);
	else
		host_set_printk_sink(collect, log, &s.old_sink, &s.old_ctx);
	s.before = host_alloc_get_stats();
	// Counted from here, so the n-th attempt is the call's own n-th.
	if (o.fail_at != 0) {
		s.fail_planned = true;
		host_alloc_fail_at(o.fail_at);
	}
	return s;
}

host_alloc_stats parse_seam_counts(const parse_seam &s)
{
	host_alloc_stats now = host_alloc_get_stats();
	return { now.allocs - s.before.allocs, now.frees - s.before.frees,
		 now.attempts - s.before.attempts };
}

void parse_seam_leave(const parse_seam &s)
{
	if (s.fail_planned)
		host_alloc_fail_at(0);
	host_set_printk_sink(s.old_sink, s.old_ctx);
	if (s.mask_set)
		__atomic_store_n(&qv7042_log_tag.level, s.old_mask, __ATOMIC_RELAXED);
}

parse_result parse_once(device_node *np, const parse_options &o)
{
	parse_result r;
	r.para = o.para_before;
	r.size = o.size_before;

	parse_seam s = parse_seam_enter(o, &r.log);
	r.rc = qv7042_adsp_parse_dts(np, o.null_para ? nullptr : &r.para,
				     o.null_size ? nullptr : &r.size);
	if (r.rc == 0 && !o.keep_block) {
		r.block.assign(reinterpret_cast<unsigned char *>(r.para),
			       reinterpret_cast<unsigned char *>(r.para) + r.size);
		kfree(r.para);
		r.para = nullptr;
	}
	host_alloc_stats n = parse_seam_counts(s);
	parse_seam_leave(s);
	r.allocs = n.allocs;
	r.frees = n.frees;
	r.attempts = n.attempts;
	return r;
}

parse_result parse_node(const dt_blob &blob, int node_offset, unsigned int log_mask)
{
	// The node's properties listed once, so that the parse's look-ups (over a
	// hundred, each string of a list looked up again) walk a short list rather
	// than the blob.
	std::vector<host_fdt_property> props = host_fdt_list_properties(blob.data.data(), node_offset);
	device_node np{ blob.data.data(), node_offset, &props };
	parse_options o;
	o.log_mask = log_mask;
	return parse_once(&np, o);
}

tool_error parse_failure(const std::string &where, int rc)
{
	return tool_error(where, "qv7042_adsp_parse_dts returned " + std::to_string(rc));
}
