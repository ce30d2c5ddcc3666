/* tarvel: the device-tree property readers. Results follow the kernel's
 * of_property_read_* family, so every platform reads a node the same way. */
#ifndef DTS_TARVEL_H
#define DTS_TARVEL_H

#include "../kernel/kernel_types.h"

#ifdef __cplusplus
extern "C" {
#endif

struct device_node;

/* First big-endian cell into *out when the property has at least 4 bytes (0),
 * else *out = def and -EINVAL (missing), -ENODATA (no value) or -EOVERFLOW
 * (too short). */
int tarvel_read_u32(const char *tag, const struct device_node *np, const char *name,
		    u32 *out, u32 def);

/* The first n bytes into out when the property has at least n (0); else out is
 * untouched and -EINVAL (missing), -ENODATA (no value) or -EOVERFLOW (shorter,
 * an empty one included). */
int tarvel_read_u8_array(const char *tag, const struct device_node *np, const char *name,
			 u8 *out, u32 n);

/* Number of NUL-terminated strings; -EINVAL missing, -ENODATA empty, -EILSEQ when
 * the last string is unterminated, -EINVAL (with an error line) when the list
 * holds more than rows * cols strings. */
int tarvel_read_count_strings(const char *tag, const struct device_node *np, const char *name,
			      u32 rows, u32 cols);

/* 0 and *out = string index; else -EINVAL missing, -ENODATA empty or past the
 * end, -EILSEQ unterminated. *out points into the property and is not to be freed. */
int tarvel_read_string_index(const char *tag, const struct device_node *np, const char *name,
			     u32 index, const char **out);

#ifdef __cplusplus
}
#endif

#endif
