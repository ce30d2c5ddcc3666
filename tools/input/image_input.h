// An input of one or more trees, as the tool's commands open it: a .dts, a
// .dtb or a live tree is one entry; an image a device flashes (android_image.h),
// or a file of trees laid end to end, may hold several. A file or a block
// device is mapped read-only, and only the bytes its header names are read.
#ifndef IMAGE_INPUT_H
#define IMAGE_INPUT_H

#include "android_image.h"
#include "dt_input.h"

#include <memory>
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

// Opens path ("-": standard input) as dt_load reads it; an image's header is
// checked here (a tool_error names the file and, when there is one, the entry).
dt_source dt_open_source(const std::string &path, const std::vector<std::string> &include_dirs = {},
			 const std::string &node_path = "");

// The same for the bytes already read from path ("-": standard input).
dt_source dt_open_source_bytes(const std::string &path, std::vector<char> bytes,
			       const std::vector<std::string> &include_dirs = {});

// A tree already loaded, as an input of one entry.
dt_source dt_single_source(dt_blob blob);

size_t dt_entry_count(const dt_source &s);

// "<name>: entry <i>" for an input of entries, else the name.
std::string dt_entry_name(const dt_source &s, size_t i);

// Entry i unpacked and checked as a tree (dt_from_bytes); a tool_error names it.
dt_blob dt_load_entry(const dt_source &s, size_t i);

#endif
