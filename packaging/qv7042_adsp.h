/* The installed entry to the block header: `#include <qv7042_adsp.h>` with
 * -I PREFIX/include. The header itself and the two it includes keep their
 * source layout under qv7042-dts/, so they are installed unchanged. */
#include "qv7042-dts/qv7042_adsp/qv7042_adsp.h"
