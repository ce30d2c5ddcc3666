// Reading the layout of a DT table, boot or vendor boot image, or of trees
// laid end to end, with every offset and size checked before it is used.
#include "android_image.h"
#include "android_image_layout.h"

#include <cstring>
#include <endian.h>

namespace {
constexpr uint32_t fdt_magic_be = 0xd00dfeed;
constexpr uint64_t fdt_header_bytes = 40; // struct fdt_header

std::string num(uint64_t v)
{
	return std::to_string(v);
}

uint32_t be32_at(const unsigned char *p)
{
	uint32_t v;
	memcpy(&v, p, 4);
	return be32toh(v);
}

template <class T> T copy_header(const unsigned char *data)
{
	T h;
	memcpy(&h, data, sizeof(T));
	return h;
}

bool is_power_of_two(uint64_t v)
{
	return v != 0 && (v & (v - 1)) == 0;
}

image_entry tree_at(uint64_t offset, uint64_t size)
{
	image_entry e;
	e.offset = offset;
	e.size = size;
	return e;
}

uint64_t padded(uint64_t size, uint64_t page)
{
	return (size + page - 1) / page * page;
}

image_layout failed(image_layout l, std::string why, int entry = -1)
{
	l.entries.clear();
	l.error = std::move(why);
	l.error_entry = entry;
	return l;
}

// A section the header declares, checked against the bytes there are.
struct section {
	const char *name;
	uint64_t offset, size;
};

// Where the last section that holds bytes ends; the header's end when none does.
uint64_t sections_end(const std::vector<section> &s, uint64_t header_bytes)
{
	uint64_t end = header_bytes;
	for (const section &x : s)
		if (x.size != 0)
			end = x.offset + x.size;
	return end;
}

std::string past_end(const section &s, uint64_t file_size)
{
	return std::string(s.name) + " (" + num(s.size) + " bytes at offset " + num(s.offset) +
	       ") runs past the end of the file (" + num(file_size) + " bytes)";
}

// The sections in their order, each on a page: the first after the header's
// padded size. Sets offsets; "" when all lie within the file.
std::string place_sections(std::vector<section> &s, uint64_t header_bytes, uint64_t page, uint64_t file_size)
{
	uint64_t at = padded(header_bytes, page);
	for (section &x : s) {
		x.offset = at;
		if (x.size != 0 && x.offset + x.size > file_size)
			return past_end(x, file_size);
		at += padded(x.size, page);
	}
	return "";
}

// Why the tree whose magic is at offset at does not fit the left bytes of
// what ("" when it does, with its totalsize in total).
std::string tree_misfit(const unsigned char *data, uint64_t at, uint64_t left, const char *what, uint64_t &total)
{
	if (left < fdt_header_bytes)
		return "truncated tree header at offset " + num(at) + " (" + num(left) + " bytes left in " + what + ")";
	total = be32_at(data + at + 4);
	if (total < fdt_header_bytes)
		return "the tree at offset " + num(at) + " gives totalsize " + num(total) + ", less than its " +
		       num(fdt_header_bytes) + "-byte header";
	if (total > left)
		return "the tree at offset " + num(at) + " gives totalsize " + num(total) + ", past the end of " +
		       what + " (" + num(left) + " bytes left)";
	return "";
}

// The trees one after another in [begin, end), exactly filling it; entries are
// numbered from first. "" when they do.
std::string read_dtb_run(const unsigned char *data, uint64_t begin, uint64_t end, const char *what,
			 std::vector<image_entry> &out, int &bad_entry)
{
	for (uint64_t at = begin; at < end;) {
		bad_entry = (int)out.size();
		uint64_t left = end - at;
		if (left < 4 || be32_at(data + at) != fdt_magic_be)
			return "the bytes at offset " + num(at) + " of " + what +
			       " are not a flattened tree (no d00dfeed magic)";
		uint64_t total = 0;
		std::string why = tree_misfit(data, at, left, what, total);
		if (!why.empty())
			return why;
		out.push_back(tree_at(at, total));
		at += total;
	}
	bad_entry = -1;
	return "";
}

// Trees at the start of a plain file. One tree that does not fit stays one
// entry of the whole bytes, so the tree check reports it as for any .dtb; a
// later tree that does not fit is an error of its own.
image_layout read_dtbs(const unsigned char *data, size_t size)
{
	image_layout l;
	l.format = image_format::dtbs;
	uint64_t at = 0;
	while (size - at >= 4 && be32_at(data + at) == fdt_magic_be) {
		uint64_t total = 0;
		std::string why = tree_misfit(data, at, size - at, "the file", total);
		if (!why.empty()) {
			if (at == 0) {
				l.entries.push_back(tree_at(0, size));
				l.end = size;
				return l;
			}
			return failed(l, why, (int)l.entries.size());
		}
		l.entries.push_back(tree_at(at, total));
		at += total;
	}
	l.end = at;
	return l;
}

image_layout read_dt_table(const unsigned char *data, size_t size)
{
	image_layout l;
	l.format = image_format::dt_table;
	if (size < sizeof(dt_table_header))
		return failed(l, "truncated DT table header (" + num(size) + " bytes of 32)");
	dt_table_header h = copy_header<dt_table_header>(data);
	for (uint32_t *w = &h.magic; w <= &h.version; w++)
		*w = be32toh(*w);
	l.version = h.version;
	if (h.version > 1)
		return failed(l, "DT table version " + num(h.version) + " (this tool reads 0 and 1)");
	if (h.header_size < sizeof(dt_table_header))
		return failed(l, "header_size " + num(h.header_size) + " is smaller than the 32-byte header");
	if (h.total_size < h.header_size)
		return failed(l, "total_size " + num(h.total_size) + " is smaller than the header (" +
					 num(h.header_size) + " bytes)");
	if (h.total_size > size)
		return failed(l, "truncated: total_size " + num(h.total_size) + " runs past the end of the file (" +
					 num(size) + " bytes)");
	if (!is_power_of_two(h.page_size))
		return failed(l, "page_size " + num(h.page_size) + " is not a power of two");
	if (h.dt_entry_size < sizeof(dt_table_entry))
		return failed(l, "dt_entry_size " + num(h.dt_entry_size) + " is smaller than an entry (32 bytes)");
	if (h.dt_entries_offset < h.header_size)
		return failed(l, "dt_entries_offset " + num(h.dt_entries_offset) + " overlaps the header (" +
					 num(h.header_size) + " bytes)");
	uint64_t table_end = (uint64_t)h.dt_entries_offset + (uint64_t)h.dt_entry_count * h.dt_entry_size;
	if (table_end > h.total_size)
		return failed(l, "dt_entry_count " + num(h.dt_entry_count) + " cannot fit: " +
					 num(h.dt_entry_count) + " entries of " + num(h.dt_entry_size) +
					 " bytes at offset " + num(h.dt_entries_offset) + " run past total_size " +
					 num(h.total_size));
	l.end = h.total_size;
	for (uint32_t i = 0; i < h.dt_entry_count; i++) {
		dt_table_entry t = copy_header<dt_table_entry>(data + h.dt_entries_offset + (uint64_t)i * h.dt_entry_size);
		for (uint32_t *w = &t.dt_size; w <= &t.custom[2]; w++)
			*w = be32toh(*w);
		image_entry e;
		e.offset = t.dt_offset;
		e.size = t.dt_size;
		e.table_fields = true;
		e.id = t.id;
		e.rev = t.rev;
		const std::string where = "dt_offset " + num(t.dt_offset) + " with dt_size " + num(t.dt_size);
		if (t.dt_size == 0)
			return failed(l, "dt_size is 0", (int)i);
		if (e.offset < h.header_size)
			return failed(l, where + " overlaps the header (" + num(h.header_size) + " bytes)", (int)i);
		if (e.offset < table_end && e.offset + e.size > h.dt_entries_offset)
			return failed(l, where + " overlaps the entry table (offsets " + num(h.dt_entries_offset) +
						 " to " + num(table_end) + ")",
				      (int)i);
		if (e.offset + e.size > h.total_size)
			return failed(l, where + " runs past total_size " + num(h.total_size), (int)i);
		if (h.version == 0) {
			e.custom = { t.flags, t.custom[0], t.custom[1], t.custom[2] };
		} else {
			e.flags = t.flags;
			e.custom = { t.custom[0], t.custom[1], t.custom[2] };
			switch (t.flags & 0xf) {
			case 0: e.compression = image_compression::none; break;
			case 1: e.compression = image_compression::zlib; break;
			case 2: e.compression = image_compression::gzip; break;
			default:
				return failed(l, "flags " + num(t.flags) + " name compression " + num(t.flags & 0xf) +
							 " (0 none, 1 zlib and 2 gzip are known)",
					      (int)i);
			}
		}
		l.entries.push_back(e);
	}
	return l;
}

// The first run of trees that ends exactly where the kernel does: the dtbs an
// Image.gz-dtb carries after its compressed stream. A magic met inside the
// stream by chance is passed over, since no run of trees from it ends there.
// A run that fails is marked tree by tree, so a later start that joins it
// stops there: each offset is walked a few times at most, however the bytes
// are made, and only the run that ends there is kept as entries.
void find_appended_dtbs(const unsigned char *data, uint64_t begin, uint64_t end, std::vector<image_entry> &out)
{
	const unsigned char magic[4] = { 0xd0, 0x0d, 0xfe, 0xed };
	std::vector<bool> dead;
	// The next tree's start after the one at p, or end + 1 when p starts none.
	auto next = [&](uint64_t p) -> uint64_t {
		uint64_t left = end - p;
		uint64_t total = left >= fdt_header_bytes && be32_at(data + p) == fdt_magic_be ? be32_at(data + p + 4) : 0;
		return total < fdt_header_bytes || total > left ? end + 1 : p + total;
	};
	for (uint64_t at = begin; at + fdt_header_bytes <= end; at++) {
		const void *hit = memmem(data + at, end - at, magic, 4);
		if (!hit)
			return;
		at = (uint64_t)(static_cast<const unsigned char *>(hit) - data);
		uint64_t p = at;
		while (p < end && (dead.empty() || !dead[p - begin]))
			p = next(p);
		if (p == end) {
			for (p = at; p < end; p = next(p))
				out.push_back(tree_at(p, next(p) - p));
			return;
		}
		if (dead.empty())
			dead.assign(end - begin, false);
		for (uint64_t q = at; q < end && !dead[q - begin]; q = next(q))
			dead[q - begin] = true;
	}
}

// A header's little-endian version word at offset at, and the size of the
// header of that version (sizes, by version; 0 for one not read here, which
// reads names). False, with l failed, when the version is not read here or
// the bytes end before its header does.
bool take_header(const unsigned char *data, size_t size, size_t at, const char *header,
		 const std::vector<uint32_t> &sizes, const char *reads, image_layout &l, uint32_t &need)
{
	if (size < at + 4) {
		l = failed(l, std::string("truncated ") + header + " (" + num(size) + " bytes)");
		return false;
	}
	uint32_t v;
	memcpy(&v, data + at, 4);
	l.version = le32toh(v);
	need = l.version < sizes.size() ? sizes[l.version] : 0;
	if (need == 0)
		l = failed(l, std::string(header) + " version " + num(l.version) + " (this tool reads " + reads + ")");
	else if (size < need)
		l = failed(l, std::string("truncated ") + header + " (" + num(size) + " bytes of the " + num(need) +
				      " a version " + num(l.version) + " header has)");
	return l.error.empty();
}

image_layout read_boot(const unsigned char *data, size_t size)
{
	image_layout l;
	l.format = image_format::boot;
	uint32_t need = 0;
	if (!take_header(data, size, offsetof(boot_img_hdr_v2, header_version), "boot image header",
			 { boot_img_hdr_v0_size, boot_img_hdr_v1_size, sizeof(boot_img_hdr_v2), boot_img_hdr_v3_size,
			   sizeof(boot_img_hdr_v4) },
			 "0 to 4", l, need))
		return l;
	const uint32_t version = l.version;
	if (version >= 3) {
		boot_img_hdr_v4 h{};
		memcpy(&h, data, need);
		uint32_t header_size = le32toh(h.header_size);
		if (header_size < need || header_size > boot_img_v3_page_size)
			return failed(l, "header_size " + num(header_size) + " is not within " + num(need) + " to " +
						 num(boot_img_v3_page_size));
		std::vector<section> s = { { "the kernel", 0, le32toh(h.kernel_size) },
					   { "the ramdisk", 0, le32toh(h.ramdisk_size) } };
		if (version == 4)
			s.push_back({ "the boot signature", 0, le32toh(h.signature_size) });
		std::string why = place_sections(s, header_size, boot_img_v3_page_size, size);
		if (!why.empty())
			return failed(l, why);
		l.end = sections_end(s, need);
		return l; // no dtb: it is in the vendor boot image
	}
	boot_img_hdr_v2 h{};
	memcpy(&h, data, need);
	uint64_t page = le32toh(h.page_size);
	if (!is_power_of_two(page))
		return failed(l, "page_size " + num(page) + " is not a power of two");
	uint64_t header_size = version == 0 ? need : le32toh(h.header_size);
	if (header_size < need)
		return failed(l, "header_size " + num(header_size) + " is smaller than a version " + num(version) +
					 " header (" + num(need) + " bytes)");
	if (header_size > page)
		return failed(l, "page_size " + num(page) + " is smaller than the header (" + num(header_size) +
					 " bytes)");
	std::vector<section> s = { { "the kernel", 0, le32toh(h.kernel_size) },
				   { "the ramdisk", 0, le32toh(h.ramdisk_size) },
				   { "the second stage", 0, le32toh(h.second_size) } };
	if (version >= 1)
		s.push_back({ "the recovery dtbo", 0, le32toh(h.recovery_dtbo_size) });
	if (version == 2)
		s.push_back({ "the dtb section", 0, le32toh(h.dtb_size) });
	std::string why = place_sections(s, header_size, page, size);
	if (!why.empty())
		return failed(l, why);
	if (version >= 1 && h.recovery_dtbo_size != 0) {
		// The header gives the recovery dtbo's offset too; it must be where
		// the sections put it, or it would overlap another.
		uint64_t given = le64toh(h.recovery_dtbo_offset);
		if (given != s[3].offset)
			return failed(l, "recovery_dtbo_offset " + num(given) + " is not where the sections put it (" +
						 num(s[3].offset) + ")");
	}
	l.end = sections_end(s, need);
	if (version == 2) {
		int bad = -1;
		why = read_dtb_run(data, s[4].offset, s[4].offset + s[4].size, "the dtb section", l.entries, bad);
		if (!why.empty())
			return failed(l, why, bad);
	} else {
		find_appended_dtbs(data, s[0].offset, s[0].offset + s[0].size, l.entries);
	}
	return l;
}

image_layout read_vendor_boot(const unsigned char *data, size_t size)
{
	image_layout l;
	l.format = image_format::vendor_boot;
	uint32_t need = 0;
	if (!take_header(data, size, offsetof(vendor_boot_img_hdr_v4, header_version), "vendor boot header",
			 { 0, 0, 0, vendor_boot_img_hdr_v3_size, sizeof(vendor_boot_img_hdr_v4) }, "3 and 4", l, need))
		return l;
	const uint32_t version = l.version;
	vendor_boot_img_hdr_v4 h{};
	memcpy(&h, data, need);
	uint64_t page = le32toh(h.page_size);
	if (!is_power_of_two(page))
		return failed(l, "page_size " + num(page) + " is not a power of two");
	// The sections follow the header the version defines, padded: its
	// header_size is not trusted for that, and some packers get it wrong
	// (Debian's mkbootimg writes 2108 for the 2112 bytes of v3).
	const uint64_t header_size = need;
	std::vector<section> s = { { "the vendor ramdisk", 0, le32toh(h.vendor_ramdisk_size) },
				   { "the dtb section", 0, le32toh(h.dtb_size) } };
	if (version == 4) {
		uint64_t table = le32toh(h.vendor_ramdisk_table_size);
		uint64_t count = le32toh(h.vendor_ramdisk_table_entry_num);
		uint64_t entry = le32toh(h.vendor_ramdisk_table_entry_size);
		// An entry shorter than the one the format defines would let any
		// count fit (0 bytes each), as for the DT table's dt_entry_size.
		if (count != 0 && entry < vendor_ramdisk_table_entry_bytes)
			return failed(l, "vendor_ramdisk_table_entry_size " + num(entry) + " is smaller than an entry (" +
						 num(vendor_ramdisk_table_entry_bytes) + " bytes)");
		if (count * entry > table)
			return failed(l, "vendor_ramdisk_table_entry_num " + num(count) + " cannot fit: " + num(count) +
						 " entries of " + num(entry) + " bytes are more than the table's " +
						 num(table));
		s.push_back({ "the vendor ramdisk table", 0, table });
		s.push_back({ "the bootconfig", 0, le32toh(h.bootconfig_size) });
	}
	std::string why = place_sections(s, header_size, page, size);
	if (!why.empty())
		return failed(l, why);
	l.end = sections_end(s, need);
	int bad = -1;
	why = read_dtb_run(data, s[1].offset, s[1].offset + s[1].size, "the dtb section", l.entries, bad);
	if (!why.empty())
		return failed(l, why, bad);
	return l;
}
} // namespace

bool is_android_image(const unsigned char *data, size_t size)
{
	return (size >= 4 && be32_at(data) == dt_table_magic) ||
	       (size >= 8 && (memcmp(data, boot_magic, 8) == 0 || memcmp(data, vendor_boot_magic, 8) == 0));
}

image_layout read_android_image(const unsigned char *data, size_t size)
{
	if (size >= 4 && be32_at(data) == dt_table_magic)
		return read_dt_table(data, size);
	if (size >= 8 && memcmp(data, boot_magic, 8) == 0)
		return read_boot(data, size);
	if (size >= 8 && memcmp(data, vendor_boot_magic, 8) == 0)
		return read_vendor_boot(data, size);
	return read_dtbs(data, size);
}

const char *image_format_name(image_format f)
{
	switch (f) {
	case image_format::dt_table: return "DT table";
	case image_format::boot: return "boot image";
	case image_format::vendor_boot: return "vendor boot image";
	case image_format::dtbs: break;
	}
	return "dtbs";
}

const char *image_compression_name(image_compression c)
{
	switch (c) {
	case image_compression::zlib: return "zlib";
	case image_compression::gzip: return "gzip";
	case image_compression::none: break;
	}
	return "none";
}
