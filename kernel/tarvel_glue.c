// SPDX-License-Identifier: GPL-2.0
/* tarvel as a loadable module: the property readers (compiled from
 * tarvel/tarvel.cpp) and their exports.
 */
#include <linux/module.h>

#include "include/dts/tarvel.h"

/* The functions are defined in the module's C++ objects, so their exports
 * cannot follow them, as checkpatch would have it: they stand here together.
 */
EXPORT_SYMBOL(tarvel_read_u32);
EXPORT_SYMBOL(tarvel_read_u8_array);
EXPORT_SYMBOL(tarvel_read_count_strings);
EXPORT_SYMBOL(tarvel_read_string_index);

MODULE_LICENSE("GPL v2");
MODULE_DESCRIPTION("tarvel device-tree property readers");
