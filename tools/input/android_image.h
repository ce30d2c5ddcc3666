// Where the device trees lie in an image a device flashes: a DT table image
// (dtbo.img, dtb.img), a boot image (v0 to v4), a vendor boot image (v3, v4),
// or flattened trees one after another. A pure function of the bytes: every
// offset and size is checked against the header and the bytes given, and
// nothing outside them is looked at.
#ifndef ANDROID_IMAGE_H
#define ANDROID_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class image_format {
	dtbs,        // one or more flattened trees, one after another
	dt_table,    // dtbo.img, dtb.img
	boot,        // boot.img
	vendor_boot, // vendor_boot.img
};

enum class image_compression { none, zlib, gzip };

struct image_entry {
	uint64_t offset = 0; // from the start of the bytes
	uint64_t size = 0;   // as stored (compressed, when it is)
	image_compression compression = image_compression::none;
	// A DT table's own fields; custom holds 4 words in version 0, 3 in version 1.
	bool table_fields = false;
	uint32_t id = 0, rev = 0, flags = 0;
	std::vector<uint32_t> custom;
};

struct image_layout {
	image_format format = image_format::dtbs;
	uint32_t version = 0; // the header's version (0 for dtbs)
	std::vector<image_entry> entries;
	// The bytes the image spans by its header: nothing past them is read, so a
	// partition longer than its image is read only as far as the image goes.
	uint64_t end = 0;
	// Empty when the image was read; else what is wrong, and the entry it is
	// about (-1: the header, or the image as a whole).
	std::string error;
	int error_entry = -1;
};

// The image's format when the bytes start with one of the magics read here
// (only a DT table, boot or vendor boot image: a flattened tree is a dtb).
bool is_android_image(const unsigned char *data, size_t size);

// Reads the layout of the image the bytes start with, by its magic. For a
// flattened tree the entries are the trees laid end to end from the start; a
// tree followed by bytes that are no tree ends the list there.
image_layout read_android_image(const unsigned char *data, size_t size);

// The format as the docs and `node --entries` name it ("DT table", ...).
const char *image_format_name(image_format f);
const char *image_compression_name(image_compression c);

#endif
