// Hosted C++ on purpose: a static constructor, an exception and a library call,
// the three things the freestanding check must find in an archive.
#include <cstdio>
#include <stdexcept>

namespace {
struct announce {
	announce() { std::puts("constructed before main"); }
};
announce at_load;
} // namespace

int qv7042_not_freestanding(int v)
{
	if (v < 0)
		throw std::runtime_error("negative");
	return v;
}
