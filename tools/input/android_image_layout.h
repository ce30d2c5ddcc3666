// The headers of the images an Android device flashes, as they lie in the
// file: the boot image (header v0 to v4), the vendor boot image (v3, v4) and
// the DT table image (dtbo.img, dtb.img). The boot images are little-endian,
// the DT table big-endian; fields are read through memcpy into these records.
#ifndef ANDROID_IMAGE_LAYOUT_H
#define ANDROID_IMAGE_LAYOUT_H

#include <cstddef>
#include <cstdint>

// boot.img, header v0 to v2; the v0 header ends at extra_cmdline.
struct __attribute__((packed)) boot_img_hdr_v2 {
	char magic[8];                 // "ANDROID!"
	uint32_t kernel_size;          // the kernel section, in bytes
	uint32_t kernel_addr;          // load addresses: not offsets in the file
	uint32_t ramdisk_size;
	uint32_t ramdisk_addr;
	uint32_t second_size;          // the second stage
	uint32_t second_addr;
	uint32_t tags_addr;
	uint32_t page_size;            // every section starts on a page
	uint32_t header_version;       // 0, 1 or 2
	uint32_t os_version;
	char name[16];
	char cmdline[512];
	uint32_t id[8];                // a digest
	char extra_cmdline[1024];
	uint32_t recovery_dtbo_size;   // v1 on
	uint64_t recovery_dtbo_offset; // v1 on: an offset in the image
	uint32_t header_size;          // v1 on
	uint32_t dtb_size;             // v2
	uint64_t dtb_addr;             // v2: a load address
};
static_assert(offsetof(boot_img_hdr_v2, page_size) == 36);
static_assert(offsetof(boot_img_hdr_v2, header_version) == 40);
static_assert(offsetof(boot_img_hdr_v2, cmdline) == 64);
static_assert(offsetof(boot_img_hdr_v2, extra_cmdline) == 608);
static_assert(offsetof(boot_img_hdr_v2, recovery_dtbo_size) == 1632);
static_assert(offsetof(boot_img_hdr_v2, recovery_dtbo_offset) == 1636);
static_assert(offsetof(boot_img_hdr_v2, header_size) == 1644);
static_assert(offsetof(boot_img_hdr_v2, dtb_size) == 1648);
static_assert(offsetof(boot_img_hdr_v2, dtb_addr) == 1652);
static_assert(sizeof(boot_img_hdr_v2) == 1660);
constexpr uint32_t boot_img_hdr_v0_size = 1632, boot_img_hdr_v1_size = 1648;

// boot.img, header v3 and v4: pages of 4096 bytes, and no dtb.
struct __attribute__((packed)) boot_img_hdr_v4 {
	char magic[8];           // "ANDROID!"
	uint32_t kernel_size;
	uint32_t ramdisk_size;
	uint32_t os_version;
	uint32_t header_size;    // 1580 for v3, 1584 for v4
	uint32_t reserved[4];
	uint32_t header_version; // 3 or 4
	char cmdline[1536];
	uint32_t signature_size; // v4
};
static_assert(offsetof(boot_img_hdr_v4, header_size) == 20);
static_assert(offsetof(boot_img_hdr_v4, header_version) == 40);
static_assert(offsetof(boot_img_hdr_v4, signature_size) == 1580);
static_assert(sizeof(boot_img_hdr_v4) == 1584);
constexpr uint32_t boot_img_hdr_v3_size = 1580, boot_img_v3_page_size = 4096;

// vendor_boot.img, header v3 and v4.
struct __attribute__((packed)) vendor_boot_img_hdr_v4 {
	char magic[8];                           // "VNDRBOOT"
	uint32_t header_version;                 // 3 or 4
	uint32_t page_size;
	uint32_t kernel_addr;
	uint32_t ramdisk_addr;
	uint32_t vendor_ramdisk_size;            // v4: all the vendor ramdisks together
	char cmdline[2048];
	uint32_t tags_addr;
	char name[16];
	uint32_t header_size;                    // 2112 for v3, 2128 for v4
	uint32_t dtb_size;
	uint64_t dtb_addr;                       // a load address
	uint32_t vendor_ramdisk_table_size;      // v4
	uint32_t vendor_ramdisk_table_entry_num; // v4
	uint32_t vendor_ramdisk_table_entry_size; // v4
	uint32_t bootconfig_size;                // v4
};
static_assert(offsetof(vendor_boot_img_hdr_v4, vendor_ramdisk_size) == 24);
static_assert(offsetof(vendor_boot_img_hdr_v4, tags_addr) == 2076);
static_assert(offsetof(vendor_boot_img_hdr_v4, header_size) == 2096);
static_assert(offsetof(vendor_boot_img_hdr_v4, dtb_size) == 2100);
static_assert(offsetof(vendor_boot_img_hdr_v4, vendor_ramdisk_table_size) == 2112);
static_assert(offsetof(vendor_boot_img_hdr_v4, bootconfig_size) == 2124);
static_assert(sizeof(vendor_boot_img_hdr_v4) == 2128);
constexpr uint32_t vendor_boot_img_hdr_v3_size = 2112;
// One entry of the v4 vendor ramdisk table: size, offset, type, name[32], board_id[16].
constexpr uint32_t vendor_ramdisk_table_entry_bytes = 108;

// dtbo.img and dtb.img: the DT table header, big-endian.
struct dt_table_header {
	uint32_t magic;             // 0xd7b7ab1e
	uint32_t total_size;        // header, entries and every DT image
	uint32_t header_size;       // 32
	uint32_t dt_entry_size;     // 32
	uint32_t dt_entry_count;
	uint32_t dt_entries_offset; // from the image's start
	uint32_t page_size;
	uint32_t version;           // 0 or 1
};
static_assert(sizeof(dt_table_header) == 32);

// One entry of the table; in version 0 flags is the first custom word.
struct dt_table_entry {
	uint32_t dt_size;   // version 1, compressed: the stored size
	uint32_t dt_offset; // from the image's start
	uint32_t id;
	uint32_t rev;
	uint32_t flags;     // version 1: the low 4 bits are the compression
	uint32_t custom[3];
};
static_assert(offsetof(dt_table_entry, flags) == 16);
static_assert(sizeof(dt_table_entry) == 32);

constexpr uint32_t dt_table_magic = 0xd7b7ab1e;
constexpr char boot_magic[8] = { 'A', 'N', 'D', 'R', 'O', 'I', 'D', '!' };
constexpr char vendor_boot_magic[8] = { 'V', 'N', 'D', 'R', 'B', 'O', 'O', 'T' };

#endif
