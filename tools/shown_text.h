// Text from the input made safe to show on a terminal: what the kernel's
// /dev/kmsg would show for it, so the tool's log reads as dmesg --raw does.
#ifndef SHOWN_TEXT_H
#define SHOWN_TEXT_H

#include <string>
#include <string_view>

// One field (a name, a string, a log line): every control byte (below 0x20,
// newlines and tabs too, and 0x7f), every C1 control written in UTF-8
// (U+0080 to U+009F) and every byte that is not part of valid UTF-8 becomes
// \xNN (two lower-case hex digits, as /dev/kmsg writes them). Printable ASCII
// and valid UTF-8 pass unchanged, so a name stays on its one line.
std::string shown(std::string_view text);

// The same for a text the tool laid out itself in lines (its output, a
// compiler's message it passes on): newlines and tabs stay, all else as shown().
std::string shown_lines(std::string_view text);

#endif
