// Hostile trees made at run time, for the tool's hostile-input table and the
// fuzz seeds: crafted overlays, and shapes of any size written with libfdt's
// sequential writer (which writes what dtc cannot: any depth, any name).
#ifndef HOSTILE_TREES_H
#define HOSTILE_TREES_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// A flattened tree written node by node, in libfdt's layout, each name
// stored once (found in a hash table: libfdt's own writer scans every name
// so far, which a tree of 50,000 names makes minutes).
struct tree_writer {
	std::string structure, names;
	std::unordered_map<std::string, uint32_t> offsets;
	tree_writer();
	tree_writer &begin(const std::string &name);
	tree_writer &prop(const std::string &name, const std::string &value);
	tree_writer &end();
	tree_writer &chip(const std::string &name = "wlc@3b"); // a node with the chip's compatible
	std::string finish();
};

// A base source with the label i2c and the chip's node below it.
extern const char chip_base_dts[];

// An overlay source whose __local_fixups__ says the cell of x (one cell long)
// at offset (a dtc cell, "0x78") is a phandle to patch.
std::string local_fixup_overlay(const std::string &offset);

// An overlay source whose __fixups__ patch, for the base's label i2c, the
// fragment's target and the cell that entry ("<path>:<property>:<offset>") names.
std::string fixup_overlay(const std::string &entry);

// A .dtbo whose one fragment holds nodes nested levels deep below __overlay__.
std::string deep_overlay(int levels);

// Shapes as large as a flattened tree can be. A tree levels deep with the
// chip's node at the bottom; n sibling nodes with the chip's compatible; the
// chip's node with n properties (p00000, p00001, ...); the chip's node under
// a node whose name is n bytes long, with a property of such a name.
std::string deep_tree(int levels);
std::string flat_chips(int n);
std::string chip_chain(int n); // n chip nodes, each under the last
std::string many_properties(int n);
std::string long_names(size_t n);

// The crafted overlays above that libfdt once mishandled, as sources
// (name, text) and blobs (name, bytes), for seeds.
struct named_text {
	std::string name;
	std::string text;
};
std::vector<named_text> crafted_overlay_sources();
std::vector<named_text> crafted_overlay_blobs();

#endif
