// -o: symbolic links followed by hand (so a link that points nowhere yet still
// names where the file goes), regular files replaced by rename, anything else
// written in place, and the one temporary file cleaned up even on a signal.
#include "output_target.h"
#include "tools/input/dt_util.h"
#include "tools/signal_guard.h"
#include "tools/tool_error.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <vector>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
const int max_links = 40; // as the kernel's MAXSYMLINKS

[[noreturn]] void fail(const std::string &where, int err)
{
	throw tool_error(where, strerror(err));
}

std::string read_link(const std::string &where, const std::string &link)
{
	std::string to(PATH_MAX, '\0');
	ssize_t n = readlink(link.c_str(), to.data(), to.size());
	if (n < 0)
		fail(where, errno);
	if ((size_t)n == to.size())
		fail(where, ENAMETOOLONG);
	to.resize((size_t)n);
	return to;
}

// The decimal number of 1 to max_digits digits at the start of rest, taken off
// it; -1 (and rest as it was) when rest starts with no digit or with more.
long take_number(std::string_view &rest, size_t max_digits)
{
	size_t n = 0;
	long value = 0;
	while (n < rest.size() && n < max_digits && rest[n] >= '0' && rest[n] <= '9')
		value = value * 10 + (rest[n++] - '0');
	if (n == 0 || (n < rest.size() && rest[n] >= '0' && rest[n] <= '9'))
		return -1;
	rest.remove_prefix(n);
	return value;
}

bool take_prefix(std::string_view &rest, std::string_view prefix)
{
	if (rest.substr(0, prefix.size()) != prefix)
		return false;
	rest.remove_prefix(prefix.size());
	return true;
}

// /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N and /proc/<this
// process>/fd/N name a descriptor, not a path: the link's text is "pipe:[…]"
// or the name the file had when it was opened. Writing to the descriptor is
// what the user means by them. Matched by hand: a std::regex is compiled anew
// on every run, a large part of a whole run (docs/bench.md).
// A descriptor of another process (/proc/<pid>/fd/N, also through
// task/<tid>/) is not a path either: its link's text is that process's name
// for the file, or "pipe:[…]", or a deleted file's old name, so the tool
// refuses it (pid set) rather than write somewhere else.
int own_descriptor(const std::string &p, long &other_pid)
{
	std::string_view rest = p;
	other_pid = 0;
	if (!take_prefix(rest, "/dev/fd/")) {
		if (!take_prefix(rest, "/proc/"))
			return -1;
		if (!take_prefix(rest, "self/fd/") && !take_prefix(rest, "thread-self/fd/")) {
			long pid = take_number(rest, 18);
			if (pid < 0)
				return -1;
			if (take_prefix(rest, "/task/") && take_number(rest, 18) < 0)
				return -1;
			if (!take_prefix(rest, "/fd/"))
				return -1;
			if (pid != (long)getpid())
				other_pid = pid;
		}
	}
	long fd = take_number(rest, 9);
	return rest.empty() ? (int)fd : -1;
}

// The files of sysfs, procfs, debugfs and the like are the kernel's
// interfaces, not storage: no file can be made beside them to rename.
bool on_kernel_filesystem(const std::string &p)
{
	static const unsigned long kinds[] = { 0x62656572 /* sysfs */,	  0x9fa0 /* proc */,
					      0x64626720 /* debugfs */,	  0x74726163 /* tracefs */,
					      0x62656570 /* configfs */,  0x73636673 /* securityfs */ };
	struct statfs fs;
	if (statfs(p.c_str(), &fs) != 0)
		return false;
	return std::find(std::begin(kinds), std::end(kinds), (unsigned long)fs.f_type) != std::end(kinds);
}

// As the writer, not its real user: a set-user-ID tool writes as its owner.
void check_access(const std::string &where, const std::string &p, int mode)
{
	if (faccessat(AT_FDCWD, p.c_str(), mode, AT_EACCESS) != 0)
		fail(where, errno);
}

bool can_access(const std::string &p, int mode)
{
	return faccessat(AT_FDCWD, p.c_str(), mode, AT_EACCESS) == 0;
}

// A directory anyone (or a group) may write, where only the owner of an entry
// may remove it: /tmp. Entries of other users there are what the kernel's
// fs.protected_symlinks and fs.protected_regular guard against.
bool shared_sticky(const struct stat &dir)
{
	return (dir.st_mode & S_ISVTX) && (dir.st_mode & (S_IWOTH | S_IWGRP));
}

bool in_group(gid_t gid)
{
	if (gid == getegid())
		return true;
	int n = getgroups(0, nullptr);
	std::vector<gid_t> groups(n > 0 ? (size_t)n : 0);
	n = n > 0 ? getgroups(n, groups.data()) : 0;
	return std::find(groups.begin(), groups.begin() + std::max(n, 0), gid) != groups.begin() + std::max(n, 0);
}

// What a file that replaces this one can be given: its owner and group (only
// root gives another owner; an owner gives only a group it is in).
bool owner_can_be_kept(const struct stat &st)
{
	return geteuid() == 0 || (st.st_uid == geteuid() && in_group(st.st_gid));
}

// A file that is itself a mount point (a bind mount): rename cannot replace it.
bool is_mount_root(const std::string &p)
{
#ifndef STATX_ATTR_MOUNT_ROOT
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif
	struct statx sx;
	return statx(AT_FDCWD, p.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx) == 0 &&
	       (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

void check_directory(const std::string &where, const std::string &dir)
{
	struct stat st;
	if (stat(dir.c_str(), &st) != 0)
		fail(where, errno);
	if (!S_ISDIR(st.st_mode))
		fail(where, ENOTDIR);
	check_access(where, dir, W_OK | X_OK);
}

std::string uid_text(uid_t uid)
{
	return "uid " + std::to_string(uid);
}

int write_all(int fd, const std::vector<unsigned char> &bytes)
{
	const unsigned char *p = bytes.data();
	size_t left = bytes.size();
	while (left > 0) {
		ssize_t n = write(fd, p, left);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return n < 0 ? errno : EIO;
		p += n;
		left -= (size_t)n;
	}
	return 0;
}

// The temporary file the signal handler removes. Set and cleared only with
// the signals blocked, so the handler sees either no file or a whole name.
char live_tmp[PATH_MAX];
volatile sig_atomic_t tmp_exists = 0;

extern "C" void remove_tmp_and_reraise(int sig)
{
	if (tmp_exists)
		unlink(live_tmp);
	reraise_default(sig);
}

// The names of a file's extended attributes (its ACL among them), by fd or by path.
std::vector<std::string> xattr_names(int fd, const char *path)
{
	ssize_t n = fd >= 0 ? flistxattr(fd, nullptr, 0) : llistxattr(path, nullptr, 0);
	std::vector<char> list(n > 0 ? (size_t)n : 0);
	if (n > 0)
		n = fd >= 0 ? flistxattr(fd, list.data(), list.size()) : llistxattr(path, list.data(), list.size());
	std::vector<std::string> names;
	for (ssize_t at = 0; n > 0 && at < n; at += (ssize_t)strlen(list.data() + at) + 1)
		names.emplace_back(list.data() + at);
	return names;
}

bool xattr_value(int fd, const char *path, const std::string &name, std::string &value)
{
	ssize_t n = fd >= 0 ? fgetxattr(fd, name.c_str(), nullptr, 0) : lgetxattr(path, name.c_str(), nullptr, 0);
	if (n < 0)
		return false;
	value.assign((size_t)n, '\0');
	n = fd >= 0 ? fgetxattr(fd, name.c_str(), value.data(), value.size())
		    : lgetxattr(path, name.c_str(), value.data(), value.size());
	if (n < 0)
		return false;
	value.resize((size_t)n);
	return true;
}

// The replaced file's extended attributes (ACL included) on the new one, and
// none it did not have (an ACL the directory's default gave). False when
// one cannot be given or taken away (a security label, another's ACL).
bool carry_xattrs(int fd, const output_target &t)
{
	std::vector<std::string> want = xattr_names(-1, t.target.c_str());
	for (const std::string &name : xattr_names(fd, nullptr))
		if (std::find(want.begin(), want.end(), name) == want.end() && fremovexattr(fd, name.c_str()) != 0)
			return false;
	for (const std::string &name : want) {
		std::string value, now;
		if (!xattr_value(-1, t.target.c_str(), name, value))
			return false;
		if (xattr_value(fd, nullptr, name, now) && now == value)
			continue;
		if (fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0)
			return false;
	}
	return true;
}

// What replace_atomically gives when the new file cannot be made the same as
// the old one in every attribute: the old one is then written in place.
const int write_in_place_instead = -1;

// The mode (and owner and group, which resolve_output made sure can be
// given) of the file replaced; a new file gets what a plain create would
// give it. A set-user or set-group bit stays with the owner it belongs to.
int give_attributes(int fd, const output_target &t)
{
	if (t.kind == output_kind::new_file) {
		mode_t mask = umask(0);
		umask(mask);
		return fchmod(fd, 0666 & ~mask) == 0 ? 0 : errno;
	}
	// A file system that keeps no owners (vfat) refuses even root's.
	if (fchown(fd, t.st.st_uid, t.st.st_gid) != 0)
		return write_in_place_instead;
	return fchmod(fd, t.st.st_mode & 07777) == 0 ? 0 : errno;
}

int replace_atomically(const output_target &t, const std::vector<unsigned char> &bytes)
{
	std::string tmpl = dir_of(t.target) + "/.qv7042-dts.XXXXXX";
	if (tmpl.size() >= sizeof(live_tmp))
		return ENAMETOOLONG;
	signal_guard guard(remove_tmp_and_reraise);
	guard.block();
	memcpy(live_tmp, tmpl.c_str(), tmpl.size() + 1);
	int fd = mkstemp(live_tmp);
	int err = fd < 0 ? errno : 0;
	tmp_exists = fd >= 0;
	guard.unblock();

	if (!err)
		err = write_all(fd, bytes);
	if (!err)
		err = give_attributes(fd, t);
	if (!err && t.kind == output_kind::regular && !carry_xattrs(fd, t))
		err = write_in_place_instead;
	// On disk before it takes the name, so a crash leaves the old file or the
	// new one, never an empty one.
	if (!err && fsync(fd) != 0 && errno != EINVAL)
		err = errno;
	if (fd >= 0 && close(fd) != 0 && !err)
		err = errno;

	guard.block();
	if (!err && rename(live_tmp, t.target.c_str()) != 0)
		// A file that is a mount point cannot be renamed over.
		err = errno == EBUSY && t.kind == output_kind::regular ? write_in_place_instead : errno;
	if (err && tmp_exists)
		unlink(live_tmp);
	tmp_exists = 0;
	guard.unblock();
	return err;
}

void write_in_place(const output_target &t, const std::vector<unsigned char> &bytes)
{
	int fd = open(t.target.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
	if (fd < 0)
		fail(t.path, errno);
	// What was resolved must be what was opened; a path swapped for another
	// node in between is neither truncated nor written.
	struct stat st;
	int err = fstat(fd, &st) != 0 ? errno : 0;
	if (!err && (st.st_dev != t.st.st_dev || st.st_ino != t.st.st_ino)) {
		close(fd);
		throw tool_error(t.path, "changed while the block was made; nothing written");
	}
	if (!err && S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0)
		err = errno;
	if (!err)
		err = write_all(fd, bytes);
	if (close(fd) != 0 && !err)
		err = errno;
	if (err)
		fail(t.path, err);
}

// The link at target may be followed: not one of another user in a shared
// sticky directory, unless that user owns the directory (the kernel's
// fs.protected_symlinks, which a tool reading links itself would get round).
void check_link_owner(const std::string &path, const std::string &link, const struct stat &st)
{
	struct stat dir;
	std::string d = dir_of(link);
	if (stat(d.c_str(), &dir) != 0 || !(dir.st_mode & S_ISVTX) || !(dir.st_mode & S_IWOTH) ||
	    st.st_uid == geteuid() || st.st_uid == dir.st_uid)
		return;
	throw tool_error(path, "a symbolic link of another user (" + uid_text(st.st_uid) + ") in " + d +
				       ", a sticky directory anyone may write: not followed "
				       "(as fs.protected_symlinks rules)");
}

// How a regular file is written: in place where a new file beside it could
// not take its place as the same file (more names, a kernel interface, a
// mount point, an unwritable directory, an owner or group the writer cannot
// give), else replaced. Another user's file in a shared sticky directory is
// refused: it may have been put there for this writer to fill.
output_kind regular_kind(const std::string &path, const struct stat &st, const std::string &target)
{
	struct stat dir;
	std::string d = dir_of(target);
	if (stat(d.c_str(), &dir) == 0 && shared_sticky(dir) && st.st_uid != geteuid() &&
	    st.st_uid != dir.st_uid)
		throw tool_error(path, "a file of another user (" + uid_text(st.st_uid) + ") in " + d +
					       ", a sticky directory others may write: not written "
					       "(as fs.protected_regular rules)");
	if (st.st_nlink > 1 || on_kernel_filesystem(target) || is_mount_root(target) ||
	    !can_access(d, W_OK | X_OK) || !owner_can_be_kept(st))
		return output_kind::in_place;
	return output_kind::regular;
}
} // namespace

output_target resolve_output(const std::string &path)
{
	output_target t{ path, path };
	if (path == "-") {
		t.kind = output_kind::own_fd;
		t.fd = 1;
		return t;
	}
	for (int links = 0;; links++) {
		long other_pid = 0;
		t.fd = own_descriptor(t.target, other_pid);
		if (other_pid)
			throw tool_error(path, "a descriptor of another process (pid " + std::to_string(other_pid) +
						       "): its link names that process's file, which -o does not "
						       "follow; give the file's own path");
		if (t.fd >= 0) {
			int fl = fcntl(t.fd, F_GETFL);
			if (fl < 0 || (fl & O_ACCMODE) == O_RDONLY)
				throw tool_error(path, "descriptor " + std::to_string(t.fd) +
							       " is not open for writing");
			t.kind = output_kind::own_fd;
			return t;
		}
		if (lstat(t.target.c_str(), &t.st) != 0) {
			if (errno != ENOENT)
				fail(path, errno);
			t.kind = output_kind::new_file;
			return t;
		}
		if (S_ISLNK(t.st.st_mode)) {
			if (links == max_links)
				fail(path, ELOOP);
			check_link_owner(path, t.target, t.st);
			std::string to = read_link(path, t.target);
			bool from_here = to[0] == '/' || t.target.find('/') == std::string::npos;
			t.target = from_here ? to : dir_of(t.target) + "/" + to;
			continue;
		}
		if (S_ISDIR(t.st.st_mode))
			throw tool_error(path, "is a directory");
		t.kind = S_ISREG(t.st.st_mode) ? regular_kind(path, t.st, t.target) : output_kind::special;
		return t;
	}
}

void check_output(const std::string &path)
{
	output_target t = resolve_output(path);
	switch (t.kind) {
	case output_kind::new_file:
		check_directory(path, dir_of(t.target));
		break;
	case output_kind::regular:
		check_access(path, t.target, W_OK);
		check_directory(path, dir_of(t.target));
		break;
	case output_kind::special:
		// open(2) refuses a socket (ENXIO); say so before the parse.
		if (S_ISSOCK(t.st.st_mode))
			throw tool_error(path, "a socket, which cannot be opened as a file");
		check_access(path, t.target, W_OK);
		break;
	case output_kind::in_place:
		check_access(path, t.target, W_OK);
		break;
	case output_kind::own_fd:
		break;
	}
}

void write_output(const std::string &path, const std::vector<unsigned char> &bytes)
{
	output_target t = resolve_output(path);
	// A write past the file-size limit is an error to report (and a
	// temporary to remove), not the end of the process.
	struct sigaction ignore = {}, old_xfsz;
	ignore.sa_handler = SIG_IGN;
	sigemptyset(&ignore.sa_mask);
	bool xfsz_set = sigaction(SIGXFSZ, &ignore, &old_xfsz) == 0;
	struct restore {
		bool set;
		struct sigaction *old;
		~restore()
		{
			if (set)
				sigaction(SIGXFSZ, old, nullptr);
		}
	} restore_xfsz{ xfsz_set, &old_xfsz };
	switch (t.kind) {
	case output_kind::new_file:
	case output_kind::regular:
		if (int err = replace_atomically(t, bytes)) {
			if (err != write_in_place_instead)
				fail(path, err);
			write_in_place(t, bytes);
		}
		break;
	case output_kind::in_place:
	case output_kind::special:
		write_in_place(t, bytes);
		break;
	case output_kind::own_fd:
		if (int err = write_all(t.fd, bytes))
			fail(path, err);
		break;
	}
}
