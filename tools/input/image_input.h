// An input of one or more trees, as the tool's commands open it: a .dts, a
// .dtb or a live tree is one entry; an image a device flashes (android_image.h),
// or a file of trees laid end to end, may hold several. A file or a block
// device is mapped read-only, and only the bytes its header names are read.
#ifndef IMAGE_INPUT_H
#define IMAGE_INPUT_H

#include "android_image.h"
#include "dt_input.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct dt_source {
	std::string name;    // the input as messages name it
	bool entries = false; // an image or several trees: an entry is named "<name>: entry N"
	image_layout layout; // entries: where each lies; one entry otherwise
	// entries: the image's bytes (a read-only mapping, or what was read);
	// else the one tree, loaded.
	std::shared_ptr<const unsigned char> bytes;
	size_t size = 0;
	dt_blob single;
};

// A regular file or a block device that holds an image, mapped read-only
// with its layout read (a block device of plain trees too); nothing when path
// is anything else, which dt_read then reads as any input. Throws tool_error
// naming the file and, when there is one, the entry.
std::optional<dt_source> dt_open_image(const std::string &path);

// An input already read (dt_read): an image's bytes, or the tree dt_load
// makes of it, which may be trees laid end to end.
dt_source dt_open_input(dt_input in, const std::vector<std::string> &include_dirs = {},
			const std::string &node_path = "");

// dt_open_image, else dt_open_input(dt_read(path)).
dt_source dt_open_source(const std::string &path, const std::vector<std::string> &include_dirs = {},
			 const std::string &node_path = "");

size_t dt_entry_count(const dt_source &s);

// "<name>: entry <i>" for an input of entries, else the name.
std::string dt_entry_name(const dt_source &s, size_t i);

// Entry i unpacked and checked as a tree (dt_from_bytes); a tool_error names it.
dt_blob dt_load_entry(const dt_source &s, size_t i);

// For each entry, the first entry stored in the same bytes (the same offset,
// size and compression: a DT table may point several entries at one tree),
// itself when none before it is. An entry of another's bytes is that tree
// again, so a caller that unpacks and looks at every entry does it once.
std::vector<size_t> dt_first_copies(const dt_source &s);

#endif
