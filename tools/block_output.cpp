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
	// Holds an offset of up to eight hex digits, the colon, 16 bytes at three characters each and
	// the terminator: 8 + 1 + 48 + 1 = 58.
	char line[8 + 16 * 3 + 2];
	for (size_t off = 0; off < bytes.size(); off += 16) {
		int n = snprintf(line, sizeof(line), "%04zx:", off);
		for (size_t i = off; i < off + 16 && i < bytes.size(); i++)
			n += snprintf(line + n, sizeof(line) - (size_t)n, " %02x", bytes[i]);
		out << line << '\n';
	}
}

output_file::~output_file()
{
	if (fd >= 0)
		close(fd);
	// A name still in tmp means the file was not committed.
	if (!tmp.empty())
		unlink(tmp.c_str());
}

void output_file_open(output_file &f, const std::string &path)
{
	struct stat st;
	if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
		throw tool_error(path, "is a directory");
	f.path = path;
	f.tmp = path + ".XXXXXX";
	f.fd = mkstemp(f.tmp.data());
	if (f.fd < 0) {
		int err = errno;
		// Nothing was created, so the destructor must find no name to remove.
		f.tmp.clear();
		throw tool_error(path, strerror(err));
	}
}

void output_file_commit(output_file &f, const std::vector<unsigned char> &bytes)
{
	const unsigned char *p = bytes.data();
	size_t left = bytes.size();
	int err = 0;
	while (left > 0) {
		ssize_t n = write(f.fd, p, left);
		if (n < 0 && errno == EINTR)
			continue;
		// A write that takes nothing counts as an I/O error, or the loop would not end.
		if (n <= 0) {
			err = n < 0 ? errno : EIO;
			break;
		}
		p += n;
		left -= (size_t)n;
	}
	// The file gets the permissions a plain create would give it.
	mode_t mask = umask(0);
	// The mask can only be read by setting it, so it is put back at once. With 022 the file gets
	// 0644.
	umask(mask);
	if (!err && fchmod(f.fd, 0666 & ~mask) != 0)
		err = errno;
	if (close(f.fd) != 0 && !err)
		err = errno;
	// Cleared even if close failed, so the destructor does not close the number again.
	f.fd = -1;
	if (!err && rename(f.tmp.c_str(), f.path.c_str()) != 0)
		err = errno;
	if (err)
		throw tool_error(f.path, strerror(err));
	f.tmp.clear();
}
