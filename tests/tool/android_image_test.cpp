// The image reader on images the tests write: every entry found where the
// writer put it, with the table's fields; every bad header or entry refused
// with the entry it is about; compressed entries unpacked up to the limit.
#include "image_writer.h"
#include "trees.h"
#include "tools/input/android_image.h"
#include "tools/input/dt_util.h"
#include "tools/input/image_inflate.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
// The smallest device tree that differs by its model text, compiled to a blob and returned as raw
// bytes, so the cases can join trees with + and compare them with substr.
std::string tree(const std::string &model)
{
	dt_blob b = compile_dts_text("/dts-v1/;\n/ { model = \"" + model + "\"; };\n");
	return std::string(b.data.begin(), b.data.end());
}

// Compiled on the first call and kept, so all cases share the same bytes and the compiler runs
// once for this tree.
const std::string &tree_a()
{
	static const std::string t = tree("a");
	return t;
}

// Its longer model gives it a different size and different bytes from tree_a(), so a reader that
// swaps two entries or steps by the wrong length fails the comparison.
const std::string &tree_b()
{
	static const std::string t = tree("board b, longer");
	return t;
}

// What an entry must be: its stored bytes, what they unpack to, the table's fields.
struct expected_entry {
	// The two are equal for an uncompressed entry; for a packed one, stored is the zlib or gzip
	// stream as it lies in the image.
	std::string stored, unpacked;
	// False for trees found outside a DT table; id and rev must then read as 0 and compression as
	// none.
	bool table = false;
	uint32_t id = 0, rev = 0;
	image_compression compression = image_compression::none;
};

// An image together with what the reader must report about it, so one test body can serve all the
// formats.
struct built {
	std::string image;
	image_format format;
	uint32_t version;
	std::vector<expected_entry> entries;
};

expected_entry plain(const std::string &t)
{
	return { t, t };
}

// The expected stored bytes come from packing each tree again with packed(), so they match the
// image only while packing gives the same bytes each time. An align of 1 lets a tree start at an
// offset that is no multiple of the page.
built table(uint32_t version, std::vector<dt_table_item> items, uint32_t align = 2048)
{
	built b{ dt_table_image(items, version, 2048, align), image_format::dt_table, version, {} };
	// The cast from packing to image_compression goes by number, so the two enums must keep the
	// same values for none, zlib and gzip.
	for (const dt_table_item &it : items)
		b.entries.push_back({ packed(it.dtb, it.pack), it.dtb, true, it.id, it.rev,
				      static_cast<image_compression>(it.pack) });
	return b;
}

// The trees are joined with no padding between them into one dtb section; the reader has to split
// them again by each tree's own totalsize, giving one entry per tree in the same order.
built vendor(uint32_t version, uint32_t page, const std::vector<std::string> &trees)
{
	vendor_boot_parts p;
	p.version = version;
	p.page_size = page;
	for (const std::string &t : trees)
		p.dtb += t;
	built b{ vendor_boot_image(p), image_format::vendor_boot, version, {} };
	for (const std::string &t : trees)
		b.entries.push_back(plain(t));
	return b;
}

// A boot image v0 to v2 laid out as mkbootimg lays it (the tool suite also
// runs the real mkbootimg): header page, kernel, ramdisk, second, recovery
// dtbo, dtb, each padded to the page.
std::string boot_v012(uint32_t version, uint32_t page, const std::string &kernel, const std::string &dtb)
{
	// The header starts as a page of zeros, so a field not set below reads as 0: the second stage
	// and the recovery dtbo have size 0 and take no room.
	std::string image(page, '\0');
	image.replace(0, 8, "ANDROID!");
	std::string ramdisk = "ramdisk";
	// Header fields are little-endian: kernel size at 8, ramdisk size at 16, page size at 36,
	// header version at 40. The kernel size covers the whole string passed in, including trees
	// appended to it.
	put_le32(image, 8, (uint32_t)kernel.size());
	put_le32(image, 16, (uint32_t)ramdisk.size());
	put_le32(image, 36, page);
	put_le32(image, 40, version);
	// header_size, at 1644, exists from version 1 on. The v1 header ends right after it, at 1648;
	// v2 adds a 4-byte dtb size and an 8-byte address, which makes 1660.
	if (version >= 1)
		put_le32(image, 1644, version == 1 ? 1648 : 1660);
	if (version == 2)
		put_le32(image, 1648, (uint32_t)dtb.size());
	for (const std::string *s : std::initializer_list<const std::string *>{ &kernel, &ramdisk, &dtb }) {
		// Compares addresses, not contents, so a kernel with the same text as the dtb is still
		// written. Below version 2 there is no dtb section.
		if (s == &dtb && version < 2)
			continue;
		image += *s;
		// Rounds up to the next page: with a page of 2048, the header and a 6-byte kernel make
		// 2054 bytes, which grow to 4096. An empty section leaves the size as it is.
		image.resize((image.size() + page - 1) / page * page, '\0');
	}
	return image;
}

// trees is what the reader must find, given apart from dtb because in v0 and v1 the trees hang on
// the end of the kernel.
built boot(uint32_t version, const std::string &kernel, const std::string &dtb, std::vector<std::string> trees)
{
	built b{ boot_v012(version, 2048, kernel, dtb), image_format::boot, version, {} };
	for (const std::string &t : trees)
		b.entries.push_back(plain(t));
	return b;
}

struct good_case {
	const char *name;
	// A function, not a finished image, so the trees are compiled and the image built when the
	// test runs and not while the case table is initialised.
	std::function<built()> make;
};

const good_case good_cases[] = {
	{ "table_v0", [] { return table(0, { { tree_a(), 1, 2, packing::none, { 3, 4, 5 } }, { tree_b(), 6, 7 } }); } },
	{ "table_v1_zlib_gzip_none",
	  [] {
		  return table(1, { { tree_a(), 0x10, 1, packing::zlib, { 7, 8, 9 } },
				    { tree_b(), 0x11, 2, packing::gzip },
				    { tree_a(), 0x12, 3, packing::none } });
	  } },
	{ "table_unaligned", [] { return table(1, { { tree_a(), 1, 0, packing::zlib }, { tree_b(), 2 } }, 1); } },
	{ "table_two_entries_one_tree",
	  [] {
		  // The second entry starts at 64, after the 32-byte header and one 32-byte entry, and its
		  // dt_offset is 4 bytes in. Header and entries end at 96, so with the default alignment
		  // of 2048 the first tree lies at 2048. Entries that share a tree must be accepted.
		  built b = table(0, { { tree_a(), 1 }, { tree_a(), 2 } });
		  // the second entry points at the first's tree
		  put_be32(b.image, 32 + 32 + 4, 2048);
		  return b;
	  } },
	{ "dtbs_one", [] { return built{ tree_a(), image_format::dtbs, 0, { plain(tree_a()) } }; } },
	{ "dtbs_three",
	  [] {
		  return built{ tree_a() + tree_b() + tree_a(), image_format::dtbs, 0,
				{ plain(tree_a()), plain(tree_b()), plain(tree_a()) } };
	  } },
	{ "dtbs_then_padding",
	  [] { return built{ tree_a() + tree_b() + std::string(100, '\0'), image_format::dtbs, 0,
			     { plain(tree_a()), plain(tree_b()) } }; } },
	{ "vendor_boot_v3", [] { return vendor(3, 4096, { tree_a() }); } },
	{ "vendor_boot_v4_two", [] { return vendor(4, 4096, { tree_a(), tree_b() }); } },
	{ "vendor_boot_v4_page_2048", [] { return vendor(4, 2048, { tree_b() }); } },
	// The sections follow the header the version defines, whatever its
	// header_size says (Debian's mkbootimg writes 2108 for v3's 2112).
	{ "vendor_boot_v3_header_size_2108",
	  [] {
		  // The field at 2096 is header_size; only that number changes, so the sections stay where
		  // the writer put them.
		  built b = vendor(3, 2048, { tree_a() });
		  put_le32(b.image, 2096, 2108);
		  return b;
	  } },
	{ "boot_v2", [] { return boot(2, "kernel", tree_a() + tree_b(), { tree_a(), tree_b() }); } },
	{ "boot_v0_appended",
	  [] { return boot(0, packed(std::string(5000, 'k'), packing::gzip) + tree_b(), "", { tree_b() }); } },
	{ "boot_v1_appended_two",
	  [] {
		  // Both trees count as part of the kernel in its size field, so the reader must find
		  // where the run of trees starts behind the gzip stream.
		  return boot(1, packed("kernel", packing::gzip) + tree_a() + tree_b(), "", { tree_a(), tree_b() });
	  } },
	// A magic inside the kernel that starts no run of trees ending with it.
	{ "boot_v0_false_magic",
	  [] {
		  // The four bytes are the tree magic, and the x's after it read as a totalsize of
		  // 0x78787878, far more than the kernel holds. The search must go on from there and find
		  // the real tree at offset 64 of the kernel.
		  std::string k = std::string("\xd0\x0d\xfe\xed", 4) + std::string(60, 'x') + tree_a();
		  return boot(0, k, "", { tree_a() });
	  } },
	{ "boot_v0_no_dtb", [] { return boot(0, "a kernel with no tree", "", {}); } },
	{ "boot_v3", [] { return built{ boot_v3_image(3, "kernel", "ramdisk"), image_format::boot, 3, {} }; } },
	// Files that end where their last bytes do, unpadded: the extent stays within them.
	{ "boot_v3_ends_with_its_kernel",
	  [] { return built{ boot_v3_image(3, "kernel", "").substr(0, 4096 + 6), image_format::boot, 3, {} }; } },
	{ "vendor_boot_v3_header_only",
	  [] {
		  // With no ramdisk and no dtb nothing follows the header; the cut at 2112, the v3
		  // header's size, also drops the padding of its page.
		  vendor_boot_parts p;
		  p.version = 3;
		  p.ramdisk = "";
		  return built{ vendor_boot_image(p).substr(0, 2112), image_format::vendor_boot, 3, {} };
	  } },
	{ "boot_v4", [] { return built{ boot_v3_image(4, "kernel", "ramdisk"), image_format::boot, 4, {} }; } },
};

class ImageLayout : public testing::TestWithParam<good_case> {};

// Reads the image, compares the layout with the case, then unpacks each entry from the offsets the
// reader gave, so a wrong offset, size or compression shows up in the bytes themselves.
TEST_P(ImageLayout, FindsEveryEntryWhereItWasWritten)
{
	built b = GetParam().make();
	const auto *data = reinterpret_cast<const unsigned char *>(b.image.data());
	image_layout l = read_android_image(data, b.image.size());
	ASSERT_EQ(l.error, "");
	EXPECT_EQ(l.format, b.format);
	EXPECT_EQ(l.version, b.version);
	EXPECT_LE(l.end, b.image.size());
	// Must stop the test on a mismatch, since the loop indexes both lists with the same i.
	ASSERT_EQ(l.entries.size(), b.entries.size());
	for (size_t i = 0; i < l.entries.size(); i++) {
		SCOPED_TRACE("entry " + std::to_string(i));
		const image_entry &e = l.entries[i];
		const expected_entry &x = b.entries[i];
		// Fatal because the lines below use offset and size to reach into the image, and substr
		// throws when the offset is past the end.
		ASSERT_LE(e.offset + e.size, l.end);
		EXPECT_EQ(b.image.substr(e.offset, e.size), x.stored) << "offset " << e.offset << " size " << e.size;
		EXPECT_EQ(e.table_fields, x.table);
		EXPECT_EQ(e.id, x.id);
		EXPECT_EQ(e.rev, x.rev);
		EXPECT_EQ(e.compression, x.compression);
		std::vector<char> out;
		// Uncompressed entries go through image_inflate too, so its none case is covered here; an
		// empty string means success.
		EXPECT_EQ(image_inflate(data + e.offset, e.size, e.compression, dt_max_blob, out), "");
		EXPECT_EQ(std::string(out.begin(), out.end()), x.unpacked);
	}
}

INSTANTIATE_TEST_SUITE_P(Images, ImageLayout, testing::ValuesIn(good_cases),
			 [](const testing::TestParamInfo<good_case> &i) { return i.param.name; });

TEST(ImageLayout, TableCustomWordsByVersion)
{
	// The same item is written as version 0 and then version 1, to show that the word before the
	// custom words changes meaning with the version.
	dt_table_item it{ tree_a(), 1, 2, packing::none, { 7, 8, 9 } };
	// The temporary string lives until the end of this statement, so its bytes outlast the read.
	// The size comes from a second, identical build.
	image_layout v0 = read_android_image(
		reinterpret_cast<const unsigned char *>(dt_table_image({ it }, 0).data()), dt_table_image({ it }, 0).size());
	ASSERT_EQ(v0.entries.size(), 1u);
	// version 0: the flags word is the first of four custom words
	EXPECT_EQ(v0.entries[0].custom, (std::vector<uint32_t>{ 0, 7, 8, 9 }));
	// A compressed item makes the flags word non-zero, so it can be told from an empty one: gzip
	// is code 2.
	it.pack = packing::gzip;
	std::string img = dt_table_image({ it }, 1);
	image_layout v1 = read_android_image(reinterpret_cast<const unsigned char *>(img.data()), img.size());
	ASSERT_EQ(v1.entries.size(), 1u);
	EXPECT_EQ(v1.entries[0].custom, (std::vector<uint32_t>{ 7, 8, 9 }));
	EXPECT_EQ(v1.entries[0].flags, 2u);
}

// A good image with one thing broken, the error it must give and the entry.
struct bad_case {
	const char *name;
	std::function<std::string()> make;
	// Matched as a substring, so the rest of the message may change without touching the case.
	const char *error; // a part of the message
	// The index, from 0, of the entry at fault, or -1 when the header, the table or a whole
	// section is wrong.
	int entry;
};

// A version 1 table, so the flags word carries the compression; its second entry is the one the
// entry cases break, so a reported 1 cannot be mistaken for a default of 0.
std::string good_table()
{
	return dt_table_image({ { tree_a(), 1, 0, packing::zlib }, { tree_b(), 2 } }, 1);
}

// DT table fields are big-endian, unlike those of the boot and vendor boot headers, which the
// other helpers patch little-endian.
std::string table_with(size_t offset, uint32_t v)
{
	std::string t = good_table();
	put_be32(t, offset, v);
	return t;
}

// Two trees in the dtb section, so a case can break the second and expect entry 1.
std::string good_vendor(uint32_t version = 4)
{
	vendor_boot_parts p;
	p.version = version;
	p.dtb = tree_a() + tree_b();
	return vendor_boot_image(p);
}

std::string vendor_with(size_t offset, uint32_t v)
{
	std::string t = good_vendor();
	put_le32(t, offset, v);
	return t;
}

// Patches a v2 image, the version that has both a header_size and a dtb section to break.
std::string boot_with(size_t offset, uint32_t v)
{
	std::string t = boot_v012(2, 2048, "kernel", tree_a() + tree_b());
	put_le32(t, offset, v);
	return t;
}

// Within an entry dt_size is at 0, dt_offset at 4 and the flags at 16.
const size_t entry1 = 32 + 32; // the second entry of good_table()

// Several values catch 32-bit arithmetic. A count of 0x7fffffff times 32 bytes, plus the 32-byte
// header, is 2^36, which is 0 in 32 bits; an offset of 0xffffffff plus a tree's size wraps to just
// below that size. Both would then look as if they fit.
const bad_case bad_cases[] = {
	{ "table_truncated_header", [] { return good_table().substr(0, 20); }, "truncated DT table header", -1 },
	{ "table_truncated", [] { std::string t = good_table(); return t.substr(0, t.size() - 1); },
	  "runs past the end of the file", -1 },
	{ "table_version_2", [] { return table_with(28, 2); }, "DT table version 2", -1 },
	{ "table_header_size_small", [] { return table_with(8, 16); }, "header_size 16", -1 },
	{ "table_total_below_header", [] { return table_with(4, 8); }, "total_size 8 is smaller", -1 },
	{ "table_page_zero", [] { return table_with(24, 0); }, "page_size 0 is not a power of two", -1 },
	{ "table_page_odd", [] { return table_with(24, 3000); }, "page_size 3000 is not a power of two", -1 },
	{ "table_entry_size_small", [] { return table_with(12, 16); }, "dt_entry_size 16", -1 },
	{ "table_entries_in_header", [] { return table_with(20, 8); }, "overlaps the header", -1 },
	{ "table_count_cannot_fit", [] { return table_with(16, 0x7fffffff); }, "dt_entry_count 2147483647 cannot fit", -1 },
	{ "entry_in_header", [] { return table_with(entry1 + 4, 4); }, "overlaps the header", 1 },
	{ "entry_on_table", [] { return table_with(entry1 + 4, 40); }, "overlaps the entry table", 1 },
	{ "entry_past_end", [] { return table_with(entry1, 0x100000); }, "runs past total_size", 1 },
	{ "entry_offset_wraps", [] { return table_with(entry1 + 4, 0xffffffff); }, "runs past total_size", 1 },
	{ "entry_empty", [] { return table_with(entry1, 0); }, "dt_size is 0", 1 },
	{ "entry_compression_unknown", [] { return table_with(entry1 + 16, 5); }, "compression 5", 1 },
	{ "dtbs_second_truncated", [] { std::string t = tree_a() + tree_b(); return t.substr(0, t.size() - 1); },
	  "past the end of the file", 1 },
	{ "dtbs_second_header_cut", [] { return tree_a() + tree_b().substr(0, 20); },
	  "truncated tree header at offset", 1 },
	{ "dtbs_second_totalsize_zero",
	  [] {
		  std::string t = tree_a() + tree_b();
		  // totalsize is the big-endian word 4 bytes into a tree. A value of 0 would leave a walk
		  // from tree to tree standing on the same one.
		  put_be32(t, tree_a().size() + 4, 0);
		  return t;
	  },
	  "gives totalsize 0, less than its 40-byte header", 1 },
	{ "vendor_truncated_header", [] { return good_vendor().substr(0, 2000); }, "truncated vendor boot header", -1 },
	{ "vendor_v4_header_short", [] { return good_vendor().substr(0, 2120); }, "truncated vendor boot header", -1 },
	{ "vendor_version_2", [] { return vendor_with(8, 2); }, "vendor boot header version 2", -1 },
	{ "vendor_page_zero", [] { return vendor_with(12, 0); }, "page_size 0", -1 },
	{ "vendor_page_odd", [] { return vendor_with(12, 4095); }, "page_size 4095", -1 },
	{ "vendor_ramdisk_past_end", [] { return vendor_with(24, 0xfffffff0); }, "the vendor ramdisk", -1 },
	{ "vendor_dtb_past_end", [] { return vendor_with(2100, 0x7fffffff); }, "the dtb section", -1 },
	{ "vendor_dtb_not_a_tree",
	  [] {
		  std::string t = good_vendor();
		  // The dtb section starts at 8192: one 4096-byte page for the header and one for the
		  // ramdisk.
		  put_le32(t, 4096 + 4096, 0x12345678); // the first tree's magic
		  return t;
	  },
	  "are not a flattened tree", 0 },
	{ "vendor_dtb_second_too_long",
	  [] {
		  std::string t = good_vendor();
		  // 0x10000 is 65536 bytes, far more than is left of the section, while the first tree
		  // stays good.
		  put_be32(t, 4096 + 4096 + tree_a().size() + 4, 0x10000); // the second tree's totalsize
		  return t;
	  },
	  "past the end of the dtb section", 1 },
	{ "vendor_table_count", [] { return vendor_with(2116, 0x40000000); }, "cannot fit", -1 },
	{ "vendor_table_entry_size_zero", [] { return vendor_with(2120, 0); },
	  "vendor_ramdisk_table_entry_size 0 is smaller than an entry (108 bytes)", -1 },
	{ "vendor_dtb_second_totalsize_small",
	  [] {
		  std::string t = good_vendor();
		  // 8 would end the tree inside its own header.
		  put_be32(t, 4096 + 4096 + tree_a().size() + 4, 8); // the second tree's totalsize
		  return t;
	  },
	  "gives totalsize 8, less than its 40-byte header", 1 },
	{ "vendor_bootconfig_past_end", [] { return vendor_with(2124, 0x100000); }, "the bootconfig", -1 },
	{ "vendor_v3_truncated_dtb", [] { std::string t = good_vendor(3); return t.substr(0, 4096 * 2 + 10); },
	  "the dtb section", -1 },
	{ "boot_truncated_header", [] { return boot_v012(2, 2048, "kernel", tree_a()).substr(0, 1000); }, "truncated boot image header", -1 },
	{ "boot_version_5", [] { return boot_with(40, 5); }, "header version 5", -1 },
	{ "boot_page_zero", [] { return boot_with(36, 0); }, "page_size 0 is not a power of two", -1 },
	{ "boot_page_odd", [] { return boot_with(36, 2047); }, "page_size 2047", -1 },
	{ "boot_page_below_header", [] { return boot_with(36, 1024); }, "smaller than the header", -1 },
	{ "boot_header_size_small", [] { return boot_with(1644, 1000); }, "header_size 1000", -1 },
	{ "boot_kernel_past_end", [] { return boot_with(8, 0xffffffff); }, "the kernel", -1 },
	{ "boot_dtb_past_end", [] { return boot_with(1648, 0x100000); }, "the dtb section", -1 },
	{ "boot_recovery_dtbo_offset",
	  [] {
		  // v1, a recovery dtbo of 16 bytes after the ramdisk, but its offset left 0
		  std::string t = boot_v012(1, 2048, "kernel", "") + std::string(2048, 'r');
		  // Sets only the recovery dtbo's size. Its offset field, at 1636, stays 0, while the
		  // header, kernel and ramdisk pages put the section at 6144.
		  put_le32(t, 1632, 16);
		  return t;
	  },
	  "recovery_dtbo_offset 0", -1 },
	{ "boot_dtb_section_garbage", [] { return boot_v012(2, 2048, "kernel", "not a tree at all, no"); },
	  "are not a flattened tree", 0 },
	{ "boot_v3_header_size", [] { std::string t = boot_v3_image(3, "k", "r"); put_le32(t, 20, 9000); return t; },
	  "header_size 9000", -1 },
	{ "boot_v4_truncated", [] { return boot_v3_image(4, "kernel", std::string(10000, 'r')).substr(0, 9000); },
	  "the ramdisk", -1 },
};

class BadImage : public testing::TestWithParam<bad_case> {};

// A refused image must give the message and the entry index, and no entries at all: a good first
// tree is not handed out when the second is bad.
TEST_P(BadImage, IsRefusedNamingWhatIsWrong)
{
	const bad_case &c = GetParam();
	std::string img = c.make();
	image_layout l = read_android_image(reinterpret_cast<const unsigned char *>(img.data()), img.size());
	EXPECT_NE(l.error.find(c.error), std::string::npos) << l.error;
	EXPECT_EQ(l.error_entry, c.entry) << l.error;
	EXPECT_TRUE(l.entries.empty());
}

INSTANTIATE_TEST_SUITE_P(Images, BadImage, testing::ValuesIn(bad_cases),
			 [](const testing::TestParamInfo<bad_case> &i) { return i.param.name; });

struct inflate_case {
	const char *name;
	// Built when the test runs, so the multi-megabyte inputs are not made while the table is
	// initialised.
	std::function<std::string()> stored;
	image_compression c;
	const char *error; // "" when it unpacks
	// Checked only for a stream that unpacks; the failing cases leave it 0.
	size_t unpacked;
};

// The limit is inclusive: exactly dt_max_blob bytes, 2097152, must unpack and one more must be
// refused. The bomb is 16 MiB of zeros, which pack very small, so the size of the input tells
// nothing about the output.
const inflate_case inflate_cases[] = {
	{ "zlib_at_the_limit", [] { return packed(std::string(dt_max_blob, 'x'), packing::zlib); },
	  image_compression::zlib, "", dt_max_blob },
	{ "zlib_bomb", [] { return packed(std::string(16 << 20, '\0'), packing::zlib); }, image_compression::zlib,
	  "unpacks to more than 2097152 bytes", 0 },
	{ "gzip_one_past", [] { return packed(std::string(dt_max_blob + 1, 'x'), packing::gzip); },
	  image_compression::gzip, "unpacks to more than", 0 },
	{ "zlib_truncated", [] { std::string s = packed(std::string(5000, 'x') + tree_a(), packing::zlib); return s.substr(0, s.size() / 2); },
	  image_compression::zlib, "truncated", 0 },
	{ "zlib_not_zlib", [] { return std::string("plainly not a zlib stream"); }, image_compression::zlib,
	  "bad zlib data", 0 },
	{ "gzip_given_zlib", [] { return packed(tree_a(), packing::zlib); }, image_compression::gzip, "bad gzip data", 0 },
	{ "empty_zlib", [] { return std::string(); }, image_compression::zlib, "truncated", 0 },
};

class Inflate : public testing::TestWithParam<inflate_case> {};

TEST_P(Inflate, UnpacksUpToTheLimit)
{
	const inflate_case &c = GetParam();
	std::string s = c.stored();
	std::vector<char> out;
	std::string why = image_inflate(reinterpret_cast<const unsigned char *>(s.data()), s.size(), c.c,
					dt_max_blob, out);
	// An empty error text marks a case that must succeed.
	if (*c.error == '\0') {
		EXPECT_EQ(why, "");
		EXPECT_EQ(out.size(), c.unpacked);
	} else {
		EXPECT_NE(why.find(c.error), std::string::npos) << why;
		// Nothing that was unpacked before the failure may be left for the caller.
		EXPECT_TRUE(out.empty());
	}
	// Holds for failures too: emptying a vector keeps its capacity, so a buffer that had grown
	// with the bomb would show here. The one byte over the limit is room enough to tell an exact
	// fit from an overrun.
	EXPECT_LE(out.capacity(), dt_max_blob + 1);
}

INSTANTIATE_TEST_SUITE_P(Streams, Inflate, testing::ValuesIn(inflate_cases),
			 [](const testing::TestParamInfo<inflate_case> &i) { return i.param.name; });
} // namespace
