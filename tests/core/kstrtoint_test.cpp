// kstrtoint with the kernel's rules (lib/kstrtox.c): sign, base prefix, digits,
// one optional newline, the int range, and the result left alone on failure.
#include "support.h"

#include "include/kernel/kernel_env.h"

namespace {
struct kstrtoint_case {
	std::string text;
	unsigned int base;
	int rc;
	int value; // when rc is 0
};

std::ostream &operator<<(std::ostream &o, const kstrtoint_case &c)
{
	std::string shown;
	for (char ch : c.text)
		shown += ch == '\n' ? std::string("\\n") : std::string(1, ch);
	return o << "\"" << shown << "\" base " << c.base;
}

const kstrtoint_case kstrtoint_cases[] = {
	// The version texts of the FOD groups, base 16.
	{ "8866", 16, 0, 0x8866 },
	{ "0x8866", 16, 0, 0x8866 },
	{ "0X8866", 16, 0, 0x8866 },
	{ "+8866", 16, 0, 0x8866 },
	{ "8866\n", 16, 0, 0x8866 },
	{ "8865", 16, 0, 0x8865 },
	{ "-1", 16, 0, -1 },
	{ "", 16, -22, 0 },
	{ "8866 ", 16, -22, 0 },
	{ "g", 16, -22, 0 },
	{ "80000000", 16, -34, 0 },
	// Digits, case and prefixes.
	{ "aBcD", 16, 0, 0xabcd },
	{ "-0x10", 16, 0, -16 },
	{ "+0x10", 16, 0, 16 },
	{ "0x", 16, -22, 0 },
	{ "0xg", 16, -22, 0 },
	{ "x10", 16, -22, 0 },
	{ "0x0x10", 16, -22, 0 },
	{ "\n", 16, -22, 0 },
	{ "10\n\n", 16, -22, 0 },
	{ "1\n0", 16, -22, 0 },
	{ " 10", 16, -22, 0 },
	{ "+-1", 16, -22, 0 },
	{ "-+1", 16, -22, 0 },
	{ "--1", 16, -22, 0 },
	{ "-", 16, -22, 0 },
	{ "+", 16, -22, 0 },
	// The int range, in both directions.
	{ "7fffffff", 16, 0, 2147483647 },
	{ "-80000000", 16, 0, -2147483647 - 1 },
	{ "-80000001", 16, -34, 0 },
	{ "ffffffff", 16, -34, 0 },
	{ "ffffffffffffffff", 16, -34, 0 },
	{ "10000000000000000", 16, -34, 0 },
	{ "-8000000000000000", 16, -34, 0 },
	{ "2147483647", 10, 0, 2147483647 },
	{ "2147483648", 10, -34, 0 },
	{ "-2147483648", 10, 0, -2147483647 - 1 },
	{ "-2147483649", 10, -34, 0 },
	{ "99999999999999999999", 10, -34, 0 },
	// Past 2^64 - 1 the digits overflow the kernel's 64-bit accumulator itself:
	// 2^64 must not wrap round to 0.
	{ "18446744073709551615", 10, -34, 0 },
	{ "18446744073709551616", 10, -34, 0 },
	{ "-18446744073709551616", 10, -34, 0 },
	// Overflow is reported before trailing junk.
	{ "99999999999999999999x", 10, -34, 0 },
	// Base 10 and base 8 take no prefix and stop at their own digits.
	{ "1300", 10, 0, 1300 },
	{ "-0", 10, 0, 0 },
	{ "0x10", 10, -22, 0 },
	{ "12a", 10, -22, 0 },
	{ "017", 8, 0, 15 },
	{ "8", 8, -22, 0 },
	// Base 0 picks the base from the text.
	{ "0x1f", 0, 0, 31 },
	{ "017", 0, 0, 15 },
	{ "17", 0, 0, 17 },
	{ "0", 0, 0, 0 },
	{ "0x", 0, -22, 0 },
	{ "0xz", 0, -22, 0 },
	{ "09", 0, -22, 0 },
};

class Kstrtoint : public ::testing::TestWithParam<kstrtoint_case> {};

TEST_P(Kstrtoint, FollowsTheKernelsRules)
{
	const kstrtoint_case &c = GetParam();
	int out = 0x5a5a5a5a;
	EXPECT_EQ(kstrtoint(c.text.c_str(), c.base, &out), c.rc) << c;
	EXPECT_EQ(out, c.rc == 0 ? c.value : 0x5a5a5a5a) << c;
}

INSTANTIATE_TEST_SUITE_P(Table, Kstrtoint, ::testing::ValuesIn(kstrtoint_cases));
} // namespace
