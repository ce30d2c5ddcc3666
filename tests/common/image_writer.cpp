// The test writer of DT table and vendor boot images, straight from the
// documented field offsets.
#include "image_writer.h"

#include <initializer_list>
#include <stdexcept>
#include <zlib.h>

namespace {
void pad_to(std::string &image, uint32_t align)
{
	image.resize((image.size() + align - 1) / align * align, '\0');
}

void append_le32(std::string &image, uint32_t v)
{
	image.resize(image.size() + 4);
	put_le32(image, image.size() - 4, v);
}
} // namespace

void put_le32(std::string &image, size_t offset, uint32_t v)
{
	for (int i = 0; i < 4; i++)
		image.at(offset + i) = (char)(v >> (8 * i));
}

void put_be32(std::string &image, size_t offset, uint32_t v)
{
	for (int i = 0; i < 4; i++)
		image.at(offset + i) = (char)(v >> (24 - 8 * i));
}

std::string packed(const std::string &data, packing p)
{
	if (p == packing::none)
		return data;
	z_stream z{};
	if (deflateInit2(&z, 9, Z_DEFLATED, p == packing::gzip ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
		throw std::runtime_error("deflateInit2");
	std::string out(deflateBound(&z, data.size()) + 32, '\0');
	z.next_in = reinterpret_cast<unsigned char *>(const_cast<char *>(data.data()));
	z.avail_in = (uInt)data.size();
	z.next_out = reinterpret_cast<unsigned char *>(out.data());
	z.avail_out = (uInt)out.size();
	int rc = deflate(&z, Z_FINISH);
	out.resize(z.total_out);
	deflateEnd(&z);
	if (rc != Z_STREAM_END)
		throw std::runtime_error("deflate");
	return out;
}

std::string dt_table_image(const std::vector<dt_table_item> &items, uint32_t version, uint32_t page_size,
			   uint32_t align)
{
	const uint32_t header = 32, entry = 32;
	std::string image(header + entry * items.size(), '\0');
	for (size_t i = 0; i < items.size(); i++) {
		const dt_table_item &it = items[i];
		std::string stored = packed(it.dtb, it.pack);
		pad_to(image, align);
		size_t e = header + entry * i;
		put_be32(image, e + 0, (uint32_t)stored.size());
		put_be32(image, e + 4, (uint32_t)image.size());
		put_be32(image, e + 8, it.id);
		put_be32(image, e + 12, it.rev);
		put_be32(image, e + 16, version == 1 ? (uint32_t)it.pack : 0);
		for (int c = 0; c < 3; c++)
			put_be32(image, e + 20 + 4 * c, it.custom[c]);
		image += stored;
	}
	const uint32_t fields[8] = { 0xd7b7ab1e, (uint32_t)image.size(), header, entry, (uint32_t)items.size(),
				     header, page_size, version };
	for (int f = 0; f < 8; f++)
		put_be32(image, 4 * f, fields[f]);
	return image;
}

std::string vendor_boot_image(const vendor_boot_parts &p)
{
	const uint32_t header_size = p.version == 3 ? 2112 : 2128;
	std::string image(header_size, '\0');
	image.replace(0, 8, "VNDRBOOT");
	put_le32(image, 8, p.version);
	put_le32(image, 12, p.page_size);
	put_le32(image, 16, 0x10008000);                // kernel_addr
	put_le32(image, 20, 0x11000000);                // ramdisk_addr
	put_le32(image, 24, (uint32_t)p.ramdisk.size()); // vendor_ramdisk_size
	image.replace(28, 12, "console=null");          // cmdline
	put_le32(image, 2076, 0x10000100);              // tags_addr
	image.replace(2080, 9, "testboard");            // name
	put_le32(image, 2096, header_size);
	put_le32(image, 2100, (uint32_t)p.dtb.size());
	put_le32(image, 2104, 0x11f00000);               // dtb_addr, low word
	// v4: one ramdisk table entry of 108 bytes: size, offset, type, name[32], board_id[16 words]
	std::string table;
	if (p.version == 4) {
		append_le32(table, (uint32_t)p.ramdisk.size());
		append_le32(table, 0);
		append_le32(table, 1); // VENDOR_RAMDISK_TYPE_PLATFORM
		table.resize(108, '\0');
		put_le32(image, 2112, (uint32_t)table.size());
		put_le32(image, 2116, 1);
		put_le32(image, 2120, 108);
		put_le32(image, 2124, (uint32_t)p.bootconfig.size());
	}
	for (const std::string *section : std::initializer_list<const std::string *>{ &p.ramdisk, &p.dtb, &table, &p.bootconfig }) {
		if (p.version == 3 && (section == &table || section == &p.bootconfig))
			continue;
		pad_to(image, p.page_size);
		image += *section;
	}
	pad_to(image, p.page_size);
	return image;
}

std::string boot_v3_image(uint32_t version, const std::string &kernel, const std::string &ramdisk)
{
	const uint32_t page = 4096;
	std::string image(version == 3 ? 1580 : 1584, '\0');
	image.replace(0, 8, "ANDROID!");
	put_le32(image, 8, (uint32_t)kernel.size());
	put_le32(image, 12, (uint32_t)ramdisk.size());
	put_le32(image, 20, (uint32_t)image.size()); // header_size
	put_le32(image, 40, version);
	for (const std::string *section : { &kernel, &ramdisk }) {
		pad_to(image, page);
		image += *section;
	}
	pad_to(image, page);
	return image;
}
