// `node --entries`: what each entry of an input holds, one line each or as JSON.
#ifndef ENTRY_LIST_H
#define ENTRY_LIST_H

#include "tools/block/decode.h"
#include "tools/input/image_input.h"

#include <string>

// A first line naming the input's format and its number of entries, then per
// entry: "entry N: offset O, size S[, id 0x.., rev 0x.., custom 0x.. ..,
// compression[, unpacked U]], model "..", compatible "..", chip PATH" (or "no
// chip node"). Every entry is unpacked and checked, so a bad one is an error.
std::string entry_list_text(const dt_source &s);
ordered_json entry_list_json(const dt_source &s);

#endif
