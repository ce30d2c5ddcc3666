/* Fixed-width types shared by the freestanding code, its C glue and host tools.
 * Built from the compiler's own type macros, so no libc or kernel header is needed;
 * they name the same types as the kernel's u8/u32, and a repeated identical
 * typedef is valid C11 and C++. */
#ifndef KERNEL_TYPES_H
#define KERNEL_TYPES_H

typedef __UINT8_TYPE__ u8;
typedef __UINT32_TYPE__ u32;
typedef __SIZE_TYPE__ size_t;

#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the ADSP block and its readers assume a little-endian CPU"
#endif

#ifdef __cplusplus
#define KERNEL_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define KERNEL_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* Compile-time layout check, in the spirit of the kernel's ASSERT_STRUCT_OFFSET. */
#define ASSERT_STRUCT_OFFSET(type, field, off) \
	KERNEL_STATIC_ASSERT(__builtin_offsetof(type, field) == (off), \
			     "offset of " #type "." #field " must be " #off)
#define ASSERT_STRUCT_SIZE(type, size) \
	KERNEL_STATIC_ASSERT(sizeof(type) == (size), "size of " #type " must be " #size)

#endif
