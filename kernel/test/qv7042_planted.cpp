// Planted faults for the harness's checker phase (test-only, never part of a product module):
// C++ compiled by the same rule as the modules' C++, doing what the kernel's checkers must catch.

extern "C" {

// Reads the byte just past the n bytes at p: KASAN must report it.
unsigned char qv7042_planted_read_past(const unsigned char *p, unsigned long n)
{
	return static_cast<const volatile unsigned char *>(p)[n];
}

// Reads element i of a local array of four (noinline: the trap's pc names this function,
// also under LTO): past the end, UBSAN's array-bounds check must trap.
__attribute__((noinline)) int qv7042_planted_index_past(unsigned long i)
{
	int a[4] = {1, 2, 3, static_cast<int>(i)};
	return a[i];
}

// Reads through a pointer into a local array of four: no array type is left for
// array-bounds to check, only the object the pointer points into, which local-bounds
// knows; past its end that check must trap. (Not through a volatile pointer, which
// local-bounds leaves unchecked.)
__attribute__((noinline)) int qv7042_planted_read_local(unsigned long i)
{
	int a[4] = {1, 2, 3, static_cast<int>(i)};
	const int *p = a + 1;
	return p[i - 1];
}

// Calls fn, a function of another type, as a long (*)(long): kCFI must trap.
long qv7042_planted_call_as_other(void *fn, long arg)
{
	return reinterpret_cast<long (*)(long)>(fn)(arg);
}

}
