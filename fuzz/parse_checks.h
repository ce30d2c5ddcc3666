// What holds for every successful parse, whatever the node held: checks on the
// block and on the log lines. A violation prints what it found and traps, so a
// fuzzer reports the input (and a death test sees the signal).
#ifndef FUZZ_PARSE_CHECKS_H
#define FUZZ_PARSE_CHECKS_H

#include <cstddef>
#include <string>
#include <vector>

[[noreturn]] void check_failed(const char *field, long offset, long expected, long actual);

// The block has the layout table's size; the bytes no step writes are 0 (rx_ldo_cfg_12v, the
// gaps at 595 and 1103, every group's reserved word); the RX FOD entries are a
// prefix whose index bytes equal their positions; the groups are a prefix with
// accepted versions and set indices 0 to 8.
void check_block(const unsigned char *block, size_t size);

// Every line, in the "<L>text" form, is one of the module's own messages at its
// own level, or a reader's error line about a list that is too long; the entry
// line comes first and the size line last; the sixteen TX FOD lines show the
// block's tx_fod_th bytes in order; the group summary shows the block's versions.
void check_log(const std::vector<std::string> &log, const unsigned char *block);

// printf-like matching of one text: %d a decimal number, %x lower-case hex
// digits, %s any text, %S at most 29 characters (a set-name slot).
bool log_body_matches(const char *pattern, const char *text);

#endif
