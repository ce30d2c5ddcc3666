// Unpacking a compressed entry of a DT table image (zlib or gzip, by the
// entry's flags), never past the size a flattened tree may have.
#ifndef IMAGE_INFLATE_H
#define IMAGE_INFLATE_H

#include "android_image.h"

#include <cstddef>
#include <string>
#include <vector>

// The unpacked bytes of data, or "" and out empty with what is wrong. Output
// past limit is refused as soon as it appears, so a small entry that unpacks
// to gigabytes costs no more than limit bytes and the time to reach them.
std::string image_inflate(const unsigned char *data, size_t size, image_compression c, size_t limit,
			  std::vector<char> &out);

#endif
