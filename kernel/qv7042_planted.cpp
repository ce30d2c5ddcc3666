// Planted faults for the harness's checker phase (test-only, never part of a product module):
// C++ compiled by the same rule as the modules' C++, doing what the kernel's checkers must catch.

extern "C" {

// Reads the byte just past the n bytes at p: KASAN must report it.
unsigned char qv7042_planted_read_past(const unsigned char *p, unsigned long n)
{
	return static_cast<const volatile unsigned char *>(p)[n];
}

// Calls fn, a function of another type, as a long (*)(long): kCFI must trap.
long qv7042_planted_call_as_other(void *fn, long arg)
{
	return reinterpret_cast<long (*)(long)>(fn)(arg);
}

}
