// Showing a block by its fields: the text form for reading and the JSON form
// for programs (both described in docs/tool.md).
#ifndef DECODE_H
#define DECODE_H

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <vector>

using ordered_json = nlohmann::ordered_json;

// The bytes of a block file; throws tool_error for any size but the block's
// (QV7042_ADSP_CONFIG_SIZE).
std::vector<unsigned char> load_block_file(const std::string &path);
// The same check for bytes already in memory.
void check_block_size(const std::string &where, size_t size);

// Every field in block order, records as arrays of objects; gaps are left out.
ordered_json decode_json(const std::vector<unsigned char> &block);

// Aligned, grouped like the block; runs of all-zero records are folded.
void write_decode_text(std::ostream &out, const std::vector<unsigned char> &block);

#endif
