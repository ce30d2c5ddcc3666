// zlib and gzip streams unpacked with zlib's inflate, into a buffer that
// grows only up to the limit.
#include "image_inflate.h"

#include <algorithm>
#include <zlib.h>

std::string image_inflate(const unsigned char *data, size_t size, image_compression c, size_t limit,
			  std::vector<char> &out)
{
	out.clear();
	if (c == image_compression::none) {
		out.assign(data, data + size);
		return "";
	}
	z_stream z{};
	// 15 window bits; +16 reads a gzip wrapper instead of zlib's.
	if (inflateInit2(&z, c == image_compression::gzip ? 15 + 16 : 15) != Z_OK)
		return "zlib could not start";
	z.next_in = const_cast<unsigned char *>(data);
	z.avail_in = (uInt)size; // entries are at most 4 GiB - 1, a u32
	std::vector<char> buf(size * 4 < limit ? size * 4 + 64 : limit + 1);
	int rc = Z_OK;
	while (rc == Z_OK) {
		if (z.total_out == buf.size()) {
			if (buf.size() > limit)
				break;
			// reserve first: resize alone may double the capacity past the limit
			size_t grown = std::min(buf.size() * 2, limit + 1);
			buf.reserve(grown);
			buf.resize(grown);
		}
		z.next_out = reinterpret_cast<unsigned char *>(buf.data() + z.total_out);
		z.avail_out = (uInt)(buf.size() - z.total_out);
		rc = inflate(&z, Z_NO_FLUSH);
	}
	size_t produced = z.total_out;
	std::string msg = z.msg ? std::string(" (") + z.msg + ")" : "";
	inflateEnd(&z);
	const char *name = image_compression_name(c);
	if (produced > limit)
		return std::string("unpacks to more than ") + std::to_string(limit) +
		       " bytes, the most a flattened tree may be";
	if (rc == Z_BUF_ERROR || (rc == Z_OK && z.avail_in == 0))
		return std::string("its ") + name + " stream is truncated";
	if (rc != Z_STREAM_END)
		return std::string("bad ") + name + " data" + msg;
	buf.resize(produced);
	out = std::move(buf);
	return "";
}
