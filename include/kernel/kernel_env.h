// The one seam between the freestanding code and its platform: the few kernel
// services it calls, declared with the kernel's own names and signatures.
// Kernel build: the real exported symbols (plus qv7042_kzalloc from the C glue).
// Host build: implemented in host/ (libc provides the string functions).
#ifndef KERNEL_ENV_H
#define KERNEL_ENV_H

#include "kernel_types.h"

#ifndef __cplusplus
#error "kernel_env.h is for the C++ code; C glue includes the kernel's own headers"
#endif

// errno values of the Linux ABI (identical to <errno.h> on the host, so a
// translation unit that sees both gets the same definitions).
#define ENOMEM 12
#define EINVAL 22
#define ERANGE 34
#define ENODATA 61
#define EOVERFLOW 75
#define EILSEQ 84

extern "C" {
struct device_node;

const void *of_get_property(const struct device_node *node, const char *name, int *lenp);
int _printk(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
int kstrtoint(const char *s, unsigned int base, int *res);
void kfree(const void *objp);
// noexcept like the C library's own C++ declarations, so that a host file may
// see both.
char *strncpy(char *dest, const char *src, size_t count) noexcept;
size_t strlen(const char *s) noexcept;
int strncmp(const char *cs, const char *ct, size_t count) noexcept;

// kzalloc(size, GFP_KERNEL): an inline in the kernel, so the C glue wraps it.
void *qv7042_kzalloc(size_t size);
}

// The kernel's log-level header: SOH followed by the level digit.
#define KERN_SOH "\001"
#define KERN_ERR KERN_SOH "3"
#define KERN_INFO KERN_SOH "6"

#endif
