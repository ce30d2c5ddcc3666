// _printk for userspace: splits off the kernel level header, formats the line
// with the C library (the module only uses conversions both agree on) and hands
// it to the calling thread's sink.
#include "host_env.h"

#include "host_hook.h"

#include "../include/kernel/kernel_env.h"

#include <cstdarg>
#include <cstdio>

namespace {
thread_local host_hook<host_printk_sink> sink;
} // namespace

void host_set_printk_sink(host_printk_sink s, void *ctx, host_printk_sink *old_sink, void **old_ctx)
{
	host_hook_swap(sink, s, ctx, old_sink, old_ctx);
}

std::string host_log_line(int level, const std::string &text)
{
	if (level < 0)
		return text;
	return "<" + std::to_string(level) + ">" + text;
}

extern "C" int _printk(const char *fmt, ...)
{
	if (!sink.fn)
		return 0;

	int level = -1;
	if (fmt[0] == KERN_SOH[0] && fmt[1] >= '0' && fmt[1] <= '7') {
		level = fmt[1] - '0';
		fmt += 2;
	}

	// One pass into a stack buffer holds every line the module writes; only a
	// longer line is formatted a second time, at its exact size.
	char buf[512];
	va_list ap, ap2;
	va_start(ap, fmt);
	va_copy(ap2, ap);
	int n = vsnprintf(buf, sizeof(buf), fmt, ap);
	va_end(ap);
	std::string text;
	if (n > 0 && (size_t)n < sizeof(buf)) {
		text.assign(buf, (size_t)n);
	} else if (n > 0) {
		text.assign((size_t)n, '\0');
		vsnprintf(text.data(), text.size() + 1, fmt, ap2);
	}
	va_end(ap2);

	if (!text.empty() && text.back() == '\n')
		text.pop_back();
	sink.fn(sink.ctx, level, text);
	return n;
}
