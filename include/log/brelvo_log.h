/* The tagged log: a tag record with a level mask, and the two log operations.
 * A user defines BRELVO_LOG_TAG (its tag instance) and BRELVO_LOG_TAG_TEXT (the
 * same text as a literal) before using brelvo_log_err / brelvo_log_info. */
#ifndef BRELVO_LOG_H
#define BRELVO_LOG_H

#include "../kernel/kernel_env.h"

struct brelvo_log_tag {
	const char *name; /* tag text, NUL-terminated */
	u32 level;        /* mask of the LOG_* bits that are written */
};

enum {
	LOG_ERR = 1,
	LOG_WARNING = 2,
	LOG_INFO = 4,
};

/* The mask is read afresh for every message, as a relaxed atomic load: someone
 * may change it while a parse runs, and the change must take effect from the
 * next message on without a data race. */
#define brelvo_log_enabled(tag, bit) \
	((__atomic_load_n(&(tag).level, __ATOMIC_RELAXED) & (bit)) != 0)

/* One _printk call per line; header, letter and tag text are joined to the body
 * at build time, so the format is one constant and nothing is assembled at run
 * time. When the bit is clear the arguments are not even evaluated. */
#define brelvo_log_err(fmt, ...)                                                    \
	do {                                                                        \
		if (brelvo_log_enabled(BRELVO_LOG_TAG, LOG_ERR))                    \
			_printk(KERN_ERR "[E/" BRELVO_LOG_TAG_TEXT "] " fmt, ##__VA_ARGS__); \
	} while (0)

#define brelvo_log_info(fmt, ...)                                                   \
	do {                                                                        \
		if (brelvo_log_enabled(BRELVO_LOG_TAG, LOG_INFO))                   \
			_printk(KERN_INFO "[I/" BRELVO_LOG_TAG_TEXT "] " fmt, ##__VA_ARGS__); \
	} while (0)

#endif
