// -o: symbolic links followed by hand (so a link that points nowhere yet still
// names where the file goes), regular files replaced by rename, anything else
// written in place, and the one temporary file cleaned up even on a signal.
#include "output_target.h"
#include "tools/input/dt_util.h"
#include "tools/tool_error.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/statfs.h>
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
// what the user means by them. Matched by hand: compiling a std::regex for
// this cost a sixth of a whole run's instructions.
int own_descriptor(const std::string &p)
{
	std::string_view rest = p;
	if (!take_prefix(rest, "/dev/fd/")) {
		if (!take_prefix(rest, "/proc/"))
			return -1;
		if (!take_prefix(rest, "self/fd/") && !take_prefix(rest, "thread-self/fd/")) {
			long pid = take_number(rest, 18);
			if (pid != (long)getpid() || !take_prefix(rest, "/fd/"))
				return -1;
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

void check_access(const std::string &where, const std::string &p, int mode)
{
	if (access(p.c_str(), mode) != 0)
		fail(where, errno);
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
const int cleanup_signals[] = { SIGHUP, SIGINT, SIGTERM };

extern "C" void remove_tmp_and_reraise(int sig)
{
	int saved = errno;
	if (tmp_exists)
		unlink(live_tmp);
	struct sigaction dfl = {};
	dfl.sa_handler = SIG_DFL;
	sigemptyset(&dfl.sa_mask);
	sigaction(sig, &dfl, nullptr);
	// Blocked while the handler runs; taken, with its default action, on return.
	raise(sig);
	errno = saved;
}

// The handlers, for the one call that has a temporary file; a signal the
// tool was started with ignored (nohup) stays ignored.
struct signal_guard {
	struct sigaction old[3];
	bool set[3] = {};
	sigset_t mask, old_mask;

	signal_guard()
	{
		sigemptyset(&mask);
		for (int s : cleanup_signals)
			sigaddset(&mask, s);
		struct sigaction sa = {};
		sa.sa_handler = remove_tmp_and_reraise;
		sa.sa_mask = mask;
		for (int i = 0; i < 3; i++) {
			if (sigaction(cleanup_signals[i], nullptr, &old[i]) != 0 || old[i].sa_handler == SIG_IGN)
				continue;
			set[i] = sigaction(cleanup_signals[i], &sa, nullptr) == 0;
		}
	}
	~signal_guard()
	{
		for (int i = 0; i < 3; i++)
			if (set[i])
				sigaction(cleanup_signals[i], &old[i], nullptr);
	}
	void block() { sigprocmask(SIG_BLOCK, &mask, &old_mask); }
	void unblock() { sigprocmask(SIG_SETMASK, &old_mask, nullptr); }
};

// The mode (and owner, where the system lets us) of the file replaced; a new
// file gets what a plain create would give it. A set-user or set-group bit
// stays only with the owner it belongs to.
int give_attributes(int fd, const output_target &t)
{
	if (t.kind == output_kind::new_file) {
		mode_t mask = umask(0);
		umask(mask);
		return fchmod(fd, 0666 & ~mask) == 0 ? 0 : errno;
	}
	mode_t mode = t.st.st_mode & 07777;
	if (fchown(fd, t.st.st_uid, t.st.st_gid) != 0) {
		struct stat now;
		if (fchown(fd, (uid_t)-1, t.st.st_gid) != 0 || fstat(fd, &now) != 0 ||
		    now.st_gid != t.st.st_gid)
			mode &= ~(mode_t)S_ISGID;
		mode &= ~(mode_t)S_ISUID;
	}
	return fchmod(fd, mode) == 0 ? 0 : errno;
}

void replace_atomically(const output_target &t, const std::vector<unsigned char> &bytes)
{
	std::string tmpl = dir_of(t.target) + "/.qv7042-dts.XXXXXX";
	if (tmpl.size() >= sizeof(live_tmp))
		fail(t.path, ENAMETOOLONG);
	signal_guard guard;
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
	// On disk before it takes the name, so a crash leaves the old file or the
	// new one, never an empty one.
	if (!err && fsync(fd) != 0 && errno != EINVAL)
		err = errno;
	if (fd >= 0 && close(fd) != 0 && !err)
		err = errno;

	guard.block();
	if (!err && rename(live_tmp, t.target.c_str()) != 0)
		err = errno;
	if (err && tmp_exists)
		unlink(live_tmp);
	tmp_exists = 0;
	guard.unblock();
	if (err)
		fail(t.path, err);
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
	if (!err && t.kind == output_kind::in_place && ftruncate(fd, 0) != 0)
		err = errno;
	if (!err)
		err = write_all(fd, bytes);
	if (close(fd) != 0 && !err)
		err = errno;
	if (err)
		fail(t.path, err);
}
} // namespace

output_target resolve_output(const std::string &path)
{
	output_target t{ path, path };
	for (int links = 0;; links++) {
		t.fd = own_descriptor(t.target);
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
			std::string to = read_link(path, t.target);
			bool from_here = to[0] == '/' || t.target.find('/') == std::string::npos;
			t.target = from_here ? to : dir_of(t.target) + "/" + to;
			continue;
		}
		if (S_ISDIR(t.st.st_mode))
			throw tool_error(path, "is a directory");
		if (!S_ISREG(t.st.st_mode))
			t.kind = output_kind::special;
		else if (t.st.st_nlink > 1 || on_kernel_filesystem(t.target))
			t.kind = output_kind::in_place;
		else
			t.kind = output_kind::regular;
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
		replace_atomically(t, bytes);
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
