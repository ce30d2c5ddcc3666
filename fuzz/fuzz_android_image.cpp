// Fuzz target for the image reader: arbitrary bytes as an image a device
// flashes (DT table, boot, vendor boot, trees end to end) go through what the
// tool runs on one: the layout read, then every entry unpacked and checked.
// Every entry must lie within the bytes and the header's extent, nothing may
// unpack past the limit, and each input ends in a layout or a tool_error.
#include "../tools/input/android_image.h"
#include "../tools/input/dt_util.h"
#include "../tools/input/image_inflate.h"
#include "../tools/input/image_input.h"
#include "../tools/tool_error.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	image_layout l = read_android_image(data, size);
	if (!l.error.empty() && !l.entries.empty())
		__builtin_trap();
	if (l.error.empty() && l.end > size)
		__builtin_trap();
	for (const image_entry &e : l.entries) {
		if (e.offset > size || e.size > size - e.offset || e.offset + e.size > l.end)
			__builtin_trap();
		std::vector<char> out;
		std::string why = image_inflate(data + e.offset, e.size, e.compression, dt_max_blob, out);
		if (out.size() > dt_max_blob || (!why.empty() && !out.empty()))
			__builtin_trap();
	}
	// Bytes that are neither an image nor a tree would be compiled as source,
	// by cpp and dtc as child processes: not what this target is about.
	std::vector<char> bytes(data, data + size);
	if (!is_android_image(data, size) && !is_dtb(bytes))
		return 0;
	try {
		dt_source s = dt_open_input({ "fuzz.img", false, std::move(bytes) });
		for (size_t i = 0; i < dt_entry_count(s); i++)
			dt_load_entry(s, i);
	} catch (const tool_error &) {
		// the one line the tool prints
	} catch (const std::exception &e) {
		fprintf(stderr, "not a tool_error: %s\n", e.what());
		__builtin_trap();
	}
	return 0;
}
