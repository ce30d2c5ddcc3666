// kstrtoint with the kernel's rules (lib/kstrtox.c): an optional sign, for base
// 16 an optional 0x/0X, at least one digit, at most one trailing newline,
// nothing else, and the value within int.
#include "../include/kernel/kernel_env.h"

namespace {
int to_lower(int c)
{
	return c | 0x20;
}

// _kstrtoull: unsigned digits after the sign has been taken off.
int parse_ull(const char *s, unsigned int base, unsigned long long *res)
{
	if (base == 0) {
		if (s[0] == '0') {
			base = (to_lower(s[1]) == 'x' && ((s[2] >= '0' && s[2] <= '9') ||
							   (to_lower(s[2]) >= 'a' && to_lower(s[2]) <= 'f')))
				       ? 16
				       : 8;
		} else {
			base = 10;
		}
	}
	if (base == 16 && s[0] == '0' && to_lower(s[1]) == 'x')
		s += 2;

	unsigned long long value = 0;
	bool overflow = false;
	int digits = 0;
	for (;; s++, digits++) {
		unsigned int d;
		if (*s >= '0' && *s <= '9')
			d = (unsigned int)(*s - '0');
		else if (to_lower(*s) >= 'a' && to_lower(*s) <= 'f')
			d = (unsigned int)(to_lower(*s) - 'a' + 10);
		else
			break;
		if (d >= base)
			break;
		if (value > (~0ULL - d) / base)
			overflow = true;
		value = value * base + d;
	}
	if (overflow)
		return -ERANGE;
	if (digits == 0)
		return -EINVAL;
	if (*s == '\n')
		s++;
	if (*s)
		return -EINVAL;
	*res = value;
	return 0;
}

int parse_ll(const char *s, unsigned int base, long long *res)
{
	unsigned long long tmp;
	int rc;

	if (s[0] == '-') {
		rc = parse_ull(s + 1, base, &tmp);
		if (rc < 0)
			return rc;
		if ((long long)-tmp > 0)
			return -ERANGE;
		*res = (long long)-tmp;
	} else {
		if (s[0] == '+')
			s++;
		rc = parse_ull(s, base, &tmp);
		if (rc < 0)
			return rc;
		if ((long long)tmp < 0)
			return -ERANGE;
		*res = (long long)tmp;
	}
	return 0;
}
} // namespace

extern "C" int kstrtoint(const char *s, unsigned int base, int *res)
{
	long long tmp;
	int rc = parse_ll(s, base, &tmp);

	if (rc < 0)
		return rc;
	if (tmp != (int)tmp)
		return -ERANGE;
	*res = (int)tmp;
	return 0;
}
