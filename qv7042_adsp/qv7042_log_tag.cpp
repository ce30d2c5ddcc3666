// The module's one log tag instance: error, warning and info on from load.
#include "qv7042_log.h"

struct brelvo_log_tag qv7042_log_tag = {
	QV7042_LOG_TAG_TEXT,
	LOG_ERR | LOG_WARNING | LOG_INFO,
};
