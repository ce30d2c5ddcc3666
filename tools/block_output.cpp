// Hex dump and atomic file output.
#include "block_output.h"
#include "tool_error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void write_hex_dump(std::ostream &out, const std::vector<unsigned char> &bytes)
{
	char line[8 + 16 * 3 + 2];
	for (size_t off = 0; off < bytes.size(); off += 16) {
		int n = snprintf(line, sizeof(line), "%04zx:", off);
		for (size_t i = off; i < off + 16 && i < bytes.size(); i++)
			n += snprintf(line + n, sizeof(line) - (size_t)n, " %02x", bytes[i]);
		out << line << '\n';
	}
}

void write_file_atomic(const std::string &path, const std::vector<unsigned char> &bytes)
{
	std::string tmp = path + ".XXXXXX";
	int fd = mkstemp(tmp.data());
	if (fd < 0)
		throw tool_error(path, strerror(errno));

	const unsigned char *p = bytes.data();
	size_t left = bytes.size();
	int err = 0;
	while (left > 0) {
		ssize_t n = write(fd, p, left);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0) {
			err = n < 0 ? errno : EIO;
			break;
		}
		p += n;
		left -= (size_t)n;
	}
	// The file gets the permissions a plain create would give it.
	mode_t mask = umask(0);
	umask(mask);
	if (!err && fchmod(fd, 0666 & ~mask) != 0)
		err = errno;
	if (close(fd) != 0 && !err)
		err = errno;
	if (!err && rename(tmp.c_str(), path.c_str()) != 0)
		err = errno;
	if (err) {
		unlink(tmp.c_str());
		throw tool_error(path, strerror(err));
	}
}
