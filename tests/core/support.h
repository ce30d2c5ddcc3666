// Test support: device trees built from .dts text at test time, one parse with
// everything it read and logged, and a block compare that names the fields.
#ifndef TESTS_CORE_SUPPORT_H
#define TESTS_CORE_SUPPORT_H

#include "layout_table.h"
#include "tests/common/trees.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The block's size: where the tests' layout table ends.
extern const size_t block_size;
using bytes = std::vector<unsigned char>;

// A fixture file of tests/core/fixtures.
std::string fixture_path(const std::string &name);

struct chip_parse {
	parse_result r;
	std::vector<std::string> looked_up; // property names asked of of_get_property, in order
};

// Parses the node the tool would pick, with the tag's mask set to mask.
chip_parse parse_blob(const dt_blob &blob, unsigned int mask = 7);
chip_parse parse_chip(const std::string &props, unsigned int mask = 7);
chip_parse parse_fixture(const std::string &name, unsigned int mask = 7);

// .dts spellings: [01 ff ..] and "a", "b\n", ...
std::string dts_bytes(const bytes &b);
std::string dts_strings(const std::vector<std::string> &s);
// n bytes that differ from set to set and include 0x00 and 0xff.
bytes pattern(size_t n, unsigned int seed);

uint32_t le32(const bytes &b, size_t off);
void put_le32(bytes &b, size_t off, uint32_t v);

// The block of a node with none of the properties: zero but for the defaults
// of the layout table's words.
bytes default_block();

// "gpio_en+1", "multi_tx_config[2].reserved+3", "gap": where a byte lies.
std::string field_at(size_t off);

// Equal blocks, or a failure listing the first differing bytes with their fields.
::testing::AssertionResult blocks_equal(const bytes &expected, const bytes &actual);

// Log lines as the tool prints them, from one parse.
std::string tag_err(const std::string &body);  // "<3>[E/wireless_qv7042_dts] body"
std::string tag_info(const std::string &body); // "<6>[I/wireless_qv7042_dts] body"

// The lines every successful parse of a node ends with: sixteen TX FOD lines
// for the given bytes of tx_fod_th, then the size line.
std::vector<std::string> tx_fod_and_size_lines(const bytes &tx_fod_th);

// Renders a log for failure messages.
std::string join_lines(const std::vector<std::string> &lines);

#endif
