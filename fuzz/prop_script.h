// The byte format of the structure-aware fuzz target: a run of records, each
// choosing one property of the chip's node (name, then value), and the tree built
// from them with libfdt's sequential-write API.
#ifndef FUZZ_PROP_SCRIPT_H
#define FUZZ_PROP_SCRIPT_H

#include "../qv7042_adsp/qv7042_props.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct fuzz_prop {
	std::string name;  // never holds a NUL (the tree could not carry it)
	std::string value; // the property's bytes as stored in the tree
};

// Every input decodes to some list; bytes missing at the end read as zero.
//
// Record: name selector, then value kind, then the value.
//   selector 0..N-1   one of the N names of the property catalogue (QV7042_PROP_COUNT)
//   selector N..243   a near miss of one of them: the names cut short, then with
//                     one letter more, then in capitals, as far as they fit
//   selector 244..254 a name the parse never asks for
//   selector 255      a literal name: length byte, then the name
//   kind & 3 == 0     raw bytes: 16-bit little-endian length, then the bytes
//   kind & 3 == 1     string list: count byte, then per string a selector byte:
//                     an entry of a dictionary of versions, set names, numbers and
//                     their near misses, or past its end a length byte and literal
//                     text; kind & 0x80 leaves the last string unterminated
//   kind & 3 == 2     cells: count byte, then 4 bytes per cell
//   kind & 3 == 3     an empty property
std::vector<fuzz_prop> decode_props(const uint8_t *data, size_t size);

// The inverse for seeds: each property as a known name where it is one, else a
// literal name, and its bytes raw.
std::string encode_props(const std::vector<fuzz_prop> &props);

// A tree with the properties, in order, in the node /wlc. Duplicated names are
// kept: a reader then finds the first.
std::vector<char> build_dtb(const std::vector<fuzz_prop> &props);

// The names the parse reads, in the order of the selectors: the catalogue's rows.
constexpr size_t fuzz_known_name_count = QV7042_PROP_COUNT;
const char *fuzz_known_name(size_t i);

#endif
