// Fuzz target for trees of any shape up to the largest flattened tree: the
// input's first bytes choose a shape (how deep, how many siblings at each
// level, how many properties on each node, how long the names, where the
// chip's nodes are and how many, whether the node is asked for by a path the
// tree lacks), and the tree written from it, tens of bytes of input making a
// blob of up to 2 MiB, goes through what `qv7042-dts parse` runs. A shape
// handled in more than linear time shows as a libFuzzer timeout; anything
// but a tool_error or a parse that holds every invariant is a finding.
#include "hostile_trees.h"
#include "tool_parse_check.h"

#include "../tools/input/dt_input.h"
#include "../tools/input/dt_util.h"

#include <cstdint>

namespace {
struct shape {
	unsigned depth, siblings, properties, name_length, chip_every;
	bool by_missing_path;
};

shape shape_of(const uint8_t *data, size_t size)
{
	auto byte = [&](size_t i) -> unsigned { return i < size ? data[i] : 0; };
	return { byte(0) | byte(1) << 8, byte(2) | byte(3) << 8, byte(4), byte(5) * 8u, byte(6),
		 (byte(7) & 1) != 0 };
}

// Levels deep, each level's last node holding the next; stops short of the
// largest tree. Every chip_every-th node (none for 0) has the chip's compatible.
std::string tree_of(const shape &s, const uint8_t *data, size_t size)
{
	tree_writer w;
	w.begin("");
	unsigned opened = 0, made = 0;
	std::string name(s.name_length, 'n');
	for (size_t i = 8; i < size && i - 8 < name.size(); i++)
		name[i - 8] = (char)('a' + data[i] % 26);
	auto room = [&] { return w.structure.size() + w.names.size() + 4096 < dt_max_blob; };
	for (unsigned level = 0; level < s.depth && room(); level++) {
		for (unsigned sib = 0; sib <= s.siblings && room(); sib++) {
			w.begin(name + "@" + std::to_string(sib));
			if (s.chip_every && ++made % s.chip_every == 0)
				w.prop("compatible", std::string("qv7042,adsp", 12));
			for (unsigned p = 0; p < s.properties; p++)
				w.prop("p" + std::to_string(p), std::string("\0\0\0\1", 4));
			if (sib < s.siblings)
				w.end();
			else
				opened++;
		}
	}
	for (; opened > 0; opened--)
		w.end();
	return w.end().finish();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	const shape s = shape_of(data, size);
	const std::string tree = tree_of(s, data, size);
	check_tool_parse([&] { return dt_from_bytes("shape.dtb", std::vector<char>(tree.begin(), tree.end())); },
			 s.by_missing_path ? "/no/such/node" : "");
	return 0;
}
