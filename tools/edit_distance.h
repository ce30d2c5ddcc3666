// Levenshtein distance, for naming the nearest known property, set, path or
// compatible. On its own so that users of dt_input need not link check.
#ifndef QV7042_EDIT_DISTANCE_H
#define QV7042_EDIT_DISTANCE_H

#include <cstddef>
#include <string>

#include <cstdint>

// limit: a distance above it is returned as limit + 1, found as soon as a row
// of the table has no cell within it (a row's least cell never shrinks).
size_t edit_distance(const std::string &a, const std::string &b, size_t limit = SIZE_MAX - 1);

// The larger of the characters a has beyond b's and b has beyond a's, counted
// with repeats: never above the edit distance (one edit changes each count by
// at most one), and far cheaper, to rule out names before edit_distance.
size_t bag_distance(const std::string &a, const std::string &b);

// ASCII letters in lower case, every other byte as it is: names are compared
// without case as the kernel compares compatible strings.
std::string lower_case(std::string s);

#endif
