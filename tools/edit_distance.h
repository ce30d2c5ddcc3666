// Levenshtein distance, for naming the nearest known property, set, path or
// compatible. On its own so that users of dt_input need not link check.
#ifndef QV7042_EDIT_DISTANCE_H
#define QV7042_EDIT_DISTANCE_H

#include <cstddef>
#include <string>

size_t edit_distance(const std::string &a, const std::string &b);

#endif
