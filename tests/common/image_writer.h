// Images a device flashes, written by the tests from Android's published
// layouts, for the formats Debian has no packer for: the DT table image
// (dtbo.img, dtb.img) and the vendor boot image v3 and v4. Each is written
// independently of the tool's reader, field by field.
#ifndef TESTS_COMMON_IMAGE_WRITER_H
#define TESTS_COMMON_IMAGE_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

enum class packing { none = 0, zlib = 1, gzip = 2 };

// data compressed as a zlib or gzip stream.
std::string packed(const std::string &data, packing p);

struct dt_table_item {
	std::string dtb; // the tree, as it will be unpacked
	uint32_t id = 0, rev = 0;
	packing pack = packing::none;  // version 1: the low bits of flags
	uint32_t custom[3] = { 0, 0, 0 }; // version 0: custom[1..3] (custom[0] is where flags stand)
};

// Header, entries, then each tree at a multiple of align (1: none).
std::string dt_table_image(const std::vector<dt_table_item> &items, uint32_t version, uint32_t page_size = 2048,
			   uint32_t align = 2048);

struct vendor_boot_parts {
	uint32_t version = 4; // 3 or 4
	uint32_t page_size = 4096;
	std::string ramdisk = "vendor ramdisk";
	std::string dtb; // the dtb section: one tree or several laid end to end
	std::string bootconfig = "androidboot.hardware=test\n"; // v4
};
std::string vendor_boot_image(const vendor_boot_parts &p);

// A boot image of header v3 or v4: a kernel and a ramdisk, no dtb.
std::string boot_v3_image(uint32_t version, const std::string &kernel, const std::string &ramdisk);

// Writes a little- or big-endian u32 into an image at an offset.
void put_le32(std::string &image, size_t offset, uint32_t v);
void put_be32(std::string &image, size_t offset, uint32_t v);

#endif
