// The module's log tag: every line carries "[E/wireless_qv7042_dts] " or
// "[I/wireless_qv7042_dts] ", and the same text is the tag passed to the readers.
#ifndef QV7042_LOG_H
#define QV7042_LOG_H

#include "../include/log/brelvo_log.h"
#include "qv7042_props.h" // QV7042_LOG_TAG_TEXT

#define BRELVO_LOG_TAG qv7042_log_tag
#define BRELVO_LOG_TAG_TEXT QV7042_LOG_TAG_TEXT

// Writable, so a debugger or a test harness can change the mask at run time.
extern "C" struct brelvo_log_tag qv7042_log_tag;

#endif
