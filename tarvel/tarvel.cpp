// tarvel: the property readers, written once over of_get_property(). Their
// results match the kernel's of_property_read_* helpers.
#include "../include/dts/tarvel.h"
#include "../include/kernel/kernel_env.h"

namespace {
u32 be32_to_cpu_bytes(const u8 *p)
{
	return (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | (u32)p[3];
}

// Length of the string at p within the n bytes left, or n when unterminated.
// String index k walks the k strings before it on every call, as the kernel's
// of_property_read_string_index does, so this is most of what a reader costs
// beyond the look-up itself. It reads eight bytes at a time while eight are
// left: (w - 0x01..01) & ~w & 0x80..80 flags every zero byte of w, and only
// bytes above a zero one falsely, so its lowest flag (w read little-endian:
// both targets are) is the first zero. Inline, with no call a string, since
// the strings are short and a call costs as much as the scan.
int bounded_strlen(const char *p, int n)
{
	const unsigned long long ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
	int l = 0;

	for (; l + 8 <= n; l += 8) {
		unsigned long long w;

		__builtin_memcpy(&w, p + l, sizeof(w));
		unsigned long long zero = (w - ones) & ~w & highs;
		if (zero)
			return l + __builtin_ctzll(zero) / 8;
	}
	while (l < n && p[l])
		l++;
	return l;
}

// A null value: of_get_property() sets the length only for a property that
// exists, so -1 left in it means missing (-EINVAL); a property without a value,
// as one created at run time can be, is -ENODATA, as in the kernel.
int no_value(int len)
{
	return len < 0 ? -EINVAL : -ENODATA;
}

// Walks the string list up to and including string index (or to its end when
// index is negative). Returns the number of strings passed and sets *at to the
// string index, or a negative errno.
int walk_strings(const struct device_node *np, const char *name, int index, const char **at)
{
	int len = -1;
	const char *p = (const char *)of_get_property(np, name, &len);
	int count = 0;

	if (!p)
		return no_value(len);
	if (len <= 0)
		return -ENODATA;
	for (int off = 0; off < len; count++) {
		int l = bounded_strlen(p + off, len - off);

		if (off + l >= len)
			return -EILSEQ;
		if (count == index) {
			*at = p + off;
			return count + 1;
		}
		off += l + 1;
	}
	return index < 0 ? count : -ENODATA;
}
} // namespace

extern "C" int tarvel_read_u32(const char *tag, const struct device_node *np, const char *name,
			       u32 *out, u32 def)
{
	int len = -1;
	const u8 *p = (const u8 *)of_get_property(np, name, &len);

	(void)tag;
	if (!p || len < 4) {
		*out = def;
		return p ? -EOVERFLOW : no_value(len);
	}
	*out = be32_to_cpu_bytes(p);
	return 0;
}

extern "C" int tarvel_read_u8_array(const char *tag, const struct device_node *np,
				    const char *name, u8 *out, u32 n)
{
	int len = -1;
	const u8 *p = (const u8 *)of_get_property(np, name, &len);

	(void)tag;
	if (!p)
		return no_value(len);
	// An empty property has a value of length 0 in the kernel too: too short.
	if ((u32)len < n)
		return -EOVERFLOW;
	// The platform's memcpy moves a word at a time where the byte loop it
	// replaces took four instructions a byte.
	__builtin_memcpy(out, p, n);
	return 0;
}

extern "C" int tarvel_read_count_strings(const char *tag, const struct device_node *np,
					 const char *name, u32 rows, u32 cols)
{
	const char *unused;
	int count = walk_strings(np, name, -1, &unused);

	if (count > 0 && (unsigned long)count > (unsigned long)rows * cols) {
		_printk(KERN_ERR "[E/%s] %s: %s holds %d strings, more than %u\n", tag, __func__,
			name, count, rows * cols);
		return -EINVAL;
	}
	return count;
}

extern "C" int tarvel_read_string_index(const char *tag, const struct device_node *np,
					const char *name, u32 index, const char **out)
{
	const char *at = nullptr;
	int rc;

	(void)tag;
	if (index > 0x7fffffffu)
		return -ENODATA;
	rc = walk_strings(np, name, (int)index, &at);
	if (rc < 0)
		return rc;
	*out = at;
	return 0;
}
