// Opening an input of entries: the image mapped read-only (a file or a block
// device), its layout read, and each entry unpacked and checked on demand.
#include "image_input.h"
#include "image_inflate.h"
#include "dt_util.h"
#include "tools/tool_error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <endian.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <map>
#include <tuple>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libfdt.h>
}

namespace {
// Why an image read without error gives no tree.
std::string why_no_entries(const image_layout &l)
{
	const std::string v = " header version " + std::to_string(l.version);
	switch (l.format) {
	case image_format::boot:
		if (l.version >= 3)
			return "a boot image of" + v + " holds no dtb (the dtb is in vendor_boot.img)";
		if (l.version == 2)
			return "boot image of" + v + ": its dtb section is empty";
		return "boot image of" + v + ": no dtb is appended to its kernel";
	case image_format::vendor_boot: return "vendor boot image of" + v + ": its dtb section is empty";
	case image_format::dt_table: return "the DT table holds no entries";
	case image_format::dtbs: break;
	}
	return "no device tree in it";
}

void take_layout(dt_source &s)
{
	s.layout = read_android_image(s.bytes.get(), s.size);
	if (!s.layout.error.empty())
		throw tool_error(s.layout.error_entry >= 0 ? dt_entry_name(s, (size_t)s.layout.error_entry) : s.name,
				 s.layout.error);
	if (s.layout.entries.empty())
		throw tool_error(s.name, why_no_entries(s.layout));
}

std::shared_ptr<const unsigned char> own(std::vector<char> bytes)
{
	auto held = std::make_shared<std::vector<char>>(std::move(bytes));
	return std::shared_ptr<const unsigned char>(held, reinterpret_cast<const unsigned char *>(held->data()));
}

// A tree read whole by dt_load that has more trees after it becomes entries.
dt_source from_blob(dt_source s)
{
	const std::vector<char> &d = s.single.data;
	if (s.single.from_source || d.size() < 8 || fdt_totalsize(d.data()) >= d.size())
		return s;
	image_layout l = read_android_image(reinterpret_cast<const unsigned char *>(d.data()), d.size());
	if (l.error.empty() && l.entries.size() < 2)
		return s;
	s.entries = true;
	s.size = d.size();
	s.bytes = own(std::move(s.single.data));
	s.single = dt_blob{};
	take_layout(s);
	return s;
}

// An entry unpacked and checked as a tree.
dt_blob load_tree(const dt_source &s, const image_entry &e, const std::string &where)
{
	if (e.compression == image_compression::none && e.size > dt_max_blob)
		throw tool_error(where, std::to_string(e.size) + " bytes, more than the " +
						std::to_string(dt_max_blob) + " a flattened tree may be");
	std::vector<char> tree;
	std::string why = image_inflate(s.bytes.get() + e.offset, e.size, e.compression, dt_max_blob, tree);
	if (!why.empty())
		throw tool_error(where, why);
	return dt_from_bytes(where, std::move(tree));
}
} // namespace

std::optional<dt_source> dt_open_image(const std::string &path)
{
	// Only a regular file or a block device is opened here: opening a FIFO
	// would wait for its writer, and closing it again would lose it.
	struct stat st;
	if (path == "-" || stat(path.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)))
		return std::nullopt;
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return std::nullopt; // dt_read reports it as for any file
	uint64_t size = 0;
	bool block = false;
	if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
		size = (uint64_t)st.st_size;
	else if (S_ISBLK(st.st_mode) && ioctl(fd, BLKGETSIZE64, &size) == 0)
		block = true;
	unsigned char magic[8] = {};
	const size_t head = (size_t)std::min<uint64_t>(size, sizeof(magic));
	if (size == 0 || pread(fd, magic, head, 0) != (ssize_t)head ||
	    !(is_android_image(magic, head) || (block && head >= 4 && be32toh(*(uint32_t *)magic) == FDT_MAGIC))) {
		close(fd);
		return std::nullopt;
	}
	void *m = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
	int err = errno;
	close(fd);
	if (m == MAP_FAILED)
		throw tool_error(path, strerror(err));
	dt_source s;
	s.name = path;
	s.bytes = std::shared_ptr<const unsigned char>(static_cast<const unsigned char *>(m),
						       [size](const unsigned char *p) { munmap((void *)p, size); });
	s.size = size;
	s.entries = true;
	take_layout(s);
	// A block device of one tree reads as that tree, as far as its totalsize.
	if (s.layout.format == image_format::dtbs && s.layout.entries.size() == 1) {
		s.single = load_tree(s, s.layout.entries[0], s.name);
		s.entries = false;
	}
	return s;
}

dt_source dt_open_input(dt_input in, const std::vector<std::string> &include_dirs, const std::string &node_path)
{
	dt_source s;
	s.name = in.path == "-" ? stdin_name : in.path;
	if (in.directory || !is_android_image(reinterpret_cast<const unsigned char *>(in.bytes.data()), in.bytes.size())) {
		s.single = dt_load(std::move(in), include_dirs, node_path);
		return from_blob(std::move(s));
	}
	s.entries = true;
	s.size = in.bytes.size();
	s.bytes = own(std::move(in.bytes));
	take_layout(s);
	return s;
}

dt_source dt_open_source(const std::string &path, const std::vector<std::string> &include_dirs,
			 const std::string &node_path)
{
	std::optional<dt_source> image = dt_open_image(path);
	return image ? std::move(*image) : dt_open_input(dt_read(path), include_dirs, node_path);
}

size_t dt_entry_count(const dt_source &s)
{
	return s.entries ? s.layout.entries.size() : 1;
}

std::string dt_entry_name(const dt_source &s, size_t i)
{
	return s.entries ? s.name + ": entry " + std::to_string(i) : s.name;
}

dt_blob dt_load_entry(const dt_source &s, size_t i)
{
	return s.entries ? load_tree(s, s.layout.entries.at(i), dt_entry_name(s, i)) : s.single;
}

std::vector<size_t> dt_first_copies(const dt_source &s)
{
	std::vector<size_t> first(dt_entry_count(s));
	std::map<std::tuple<uint64_t, uint64_t, image_compression>, size_t> seen;
	for (size_t i = 0; i < first.size(); i++) {
		if (!s.entries) {
			first[i] = i;
			continue;
		}
		const image_entry &e = s.layout.entries[i];
		first[i] = seen.emplace(std::make_tuple(e.offset, e.size, e.compression), i).first->second;
	}
	return first;
}
