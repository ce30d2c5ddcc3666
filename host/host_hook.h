// A per-thread hook of the host seam (the printk sink, the property observer):
// a function and its context, installed by swapping with the previous pair so
// that whoever installs one can put back what was there.
#ifndef HOST_HOOK_H
#define HOST_HOOK_H

template <typename Fn>
struct host_hook {
	Fn fn = nullptr;
	void *ctx = nullptr;
};

template <typename Fn>
void host_hook_swap(host_hook<Fn> &h, Fn fn, void *ctx, Fn *old_fn, void **old_ctx)
{
	if (old_fn)
		*old_fn = h.fn;
	if (old_ctx)
		*old_ctx = h.ctx;
	h.fn = fn;
	h.ctx = ctx;
}

#endif
