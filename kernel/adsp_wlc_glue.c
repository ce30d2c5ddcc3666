// SPDX-License-Identifier: GPL-2.0
/* The shared wireless-charging parsers as a loadable module (compiled from
 * adsp_wlc/adsp_wlc.cpp); they read through tarvel, so it loads first.
 */
#include <linux/module.h>

#include "include/dts/adsp_wlc.h"

/* The functions are defined in the module's C++ objects, so their exports
 * cannot follow them, as checkpatch would have it: they stand here together.
 */
EXPORT_SYMBOL(adsp_wlc_parse_rx_temp_para);
EXPORT_SYMBOL(adsp_wlc_parse_rx_time_para);
EXPORT_SYMBOL(adsp_wlc_parse_rx_mode_cfg_para);

MODULE_LICENSE("GPL v2");
MODULE_DESCRIPTION("shared wireless-charging device-tree parsers");
