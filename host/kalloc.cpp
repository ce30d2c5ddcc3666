// Zero-filled allocation that counts, and can be told to fail the n-th attempt.
#include "host_env.h"

#include "../include/kernel/kernel_env.h"

#include <atomic>
#include <cstdlib>

namespace {
std::atomic<long> allocs, frees, attempts, fail_at;
} // namespace

void host_alloc_fail_at(long n)
{
	fail_at = n == 0 ? 0 : attempts.load() + n;
}

host_alloc_stats host_alloc_get_stats()
{
	return { allocs.load(), frees.load(), attempts.load() };
}

extern "C" void *qv7042_kzalloc(size_t size)
{
	long attempt = ++attempts;

	if (attempt == fail_at.load())
		return nullptr;
	void *p = calloc(1, size);
	if (p)
		++allocs;
	return p;
}

extern "C" void kfree(const void *objp)
{
	if (!objp)
		return;
	++frees;
	free(const_cast<void *>(objp));
}
