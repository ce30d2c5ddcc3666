// parse -o on every kind of target, run as a program in a directory of its
// own: after a run that succeeds only the target holds the block, and after
// one that fails nothing at all has changed; every node keeps its kind, mode,
// inode where it is written in place, and links their text; no temporary is
// left. Then a run killed while it reads its input leaves nothing behind.
#include "tool_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// What a path in the run's directory is, as lstat and readlink see it.
struct node_state {
	mode_t mode = 0; // kind and permission bits
	ino_t ino = 0;
	nlink_t nlink = 0;
	dev_t rdev = 0;
	uid_t uid = 0;
	gid_t gid = 0;
	std::string link;    // a symbolic link's text
	std::string content; // a regular file's bytes
	std::string xattrs;  // its extended attributes (an ACL among them): name=value lines
	bool operator==(const node_state &o) const
	{
		return mode == o.mode && ino == o.ino && nlink == o.nlink && rdev == o.rdev &&
		       uid == o.uid && gid == o.gid && link == o.link && content == o.content &&
		       xattrs == o.xattrs;
	}
};

std::string xattrs_of(const std::string &path)
{
	std::vector<char> names(65536);
	ssize_t n = llistxattr(path.c_str(), names.data(), names.size());
	std::string out;
	for (ssize_t at = 0; n > 0 && at < n; at += (ssize_t)strlen(names.data() + at) + 1) {
		char value[4096];
		ssize_t v = lgetxattr(path.c_str(), names.data() + at, value, sizeof(value));
		out += std::string(names.data() + at) + "=" + std::string(value, v > 0 ? (size_t)v : 0) + "\n";
	}
	return out;
}

std::ostream &operator<<(std::ostream &os, const node_state &s)
{
	os << "mode " << std::oct << s.mode << std::dec << ", inode " << s.ino << ", links " << s.nlink
	   << ", owner " << s.uid << ":" << s.gid;
	if (!s.xattrs.empty())
		os << ", xattrs " << testing::PrintToString(s.xattrs);
	if (!s.link.empty())
		os << ", -> " << s.link;
	if (S_ISREG(s.mode))
		os << ", " << s.content.size() << " bytes";
	return os;
}

using snapshot = std::map<std::string, node_state>;

// By lstat alone: a link is listed, never followed (it may point nowhere, or
// round in a loop).
void survey_into(const std::string &root, const std::string &rel, snapshot &s)
{
	for (const fs::directory_entry &e : fs::directory_iterator(root + "/" + rel)) {
		std::string name = rel.empty() ? e.path().filename().string()
					       : rel + "/" + e.path().filename().string();
		struct stat st;
		if (lstat(e.path().c_str(), &st) != 0)
			throw std::runtime_error("lstat " + e.path().string());
		node_state n{ st.st_mode, st.st_ino, st.st_nlink, st.st_rdev, st.st_uid, st.st_gid, {}, {},
			      xattrs_of(e.path()) };
		if (S_ISLNK(st.st_mode))
			n.link = fs::read_symlink(e.path()).string();
		if (S_ISREG(st.st_mode)) {
			std::ifstream in(e.path(), std::ios::binary);
			n.content.assign(std::istreambuf_iterator<char>(in), {});
		}
		s[name] = n;
		if (S_ISDIR(st.st_mode))
			survey_into(root, name, s);
	}
}

snapshot survey(const std::string &dir)
{
	snapshot s;
	survey_into(dir, "", s);
	return s;
}

void put_file(const std::string &dir, const std::string &name, mode_t mode)
{
	std::ofstream(dir + "/" + name, std::ios::binary) << "old contents of " << name;
	if (chmod((dir + "/" + name).c_str(), mode) != 0)
		throw std::runtime_error("chmod " + name);
}

void put_link(const std::string &dir, const std::string &name, const std::string &to)
{
	fs::create_symlink(to, dir + "/" + name);
}

mode_t umask_now()
{
	mode_t m = umask(0);
	umask(m);
	return m;
}

const uid_t other_user = 12345;
const uid_t nobody = 65534;

std::string needs_root()
{
	return geteuid() == 0 ? "" : "needs root (files of other users, runs as another user)";
}

// A directory anyone may write, where only an entry's owner may remove it.
void put_sticky_dir(const std::string &dir, const std::string &name, uid_t owner = 0)
{
	fs::create_directory(dir + "/" + name);
	if (chmod((dir + "/" + name).c_str(), 01777) != 0 || chown((dir + "/" + name).c_str(), owner, 0) != 0)
		throw std::runtime_error("cannot make the sticky directory " + name);
}

void put_owner(const std::string &path, uid_t uid, gid_t gid)
{
	if (lchown(path.c_str(), uid, gid) != 0)
		throw std::runtime_error("lchown " + path + ": " + strerror(errno));
}

void put_xattr(const std::string &path, const char *name, const std::string &value)
{
	if (lsetxattr(path.c_str(), name, value.data(), value.size(), 0) != 0)
		throw std::runtime_error(std::string("setxattr ") + name + ": " + strerror(errno));
}

// A POSIX ACL as the kernel stores it: owner rw, user other_user r, group r, mask r, other r.
std::string acl_with_another_user()
{
	auto entry = [](uint16_t tag, uint16_t perm, uint32_t id) {
		std::string e(8, '\0');
		memcpy(e.data(), &tag, 2);
		memcpy(e.data() + 2, &perm, 2);
		memcpy(e.data() + 4, &id, 4);
		return e;
	};
	return std::string("\x02\0\0\0", 4) + entry(0x01, 6, ~0u) + entry(0x02, 4, other_user) +
	       entry(0x04, 4, ~0u) + entry(0x10, 4, ~0u) + entry(0x20, 4, ~0u);
}

struct target_case {
	const char *name;
	const char *arg; // -o's argument, relative to the run's directory
	// Sets the directory up; returns why the case cannot run here, or "".
	std::string (*make)(const std::string &dir);
	// The names that hold the block after a successful run ("-": stdout),
	// whether they keep their inode (written in place), and the FIFO read.
	std::vector<std::string> written;
	bool in_place = false;
	const char *fifo = nullptr;
	const char *error = nullptr; // a run refused with this reason, before any parse
	bool as_nobody = false;      // run as uid and gid 65534, without groups (needs root)
};

void PrintTo(const target_case &c, std::ostream *os)
{
	*os << c.name;
}

const target_case target_cases[] = {
	{ "new_path", "out.bin", [](const std::string &) { return std::string(); }, { "out.bin" } },
	{ "regular_file_of_mode_0600", "out.bin",
	  [](const std::string &d) {
		  put_file(d, "out.bin", 0600);
		  return std::string();
	  },
	  { "out.bin" } },
	{ "symlink_to_a_file", "link.bin",
	  [](const std::string &d) {
		  put_file(d, "real.bin", 0640);
		  put_link(d, "link.bin", "real.bin");
		  return std::string();
	  },
	  { "real.bin" } },
	// Each relative link is read from its own directory.
	{ "chain_of_relative_symlinks", "first",
	  [](const std::string &d) {
		  fs::create_directory(d + "/sub");
		  put_file(d, "real.bin", 0600);
		  put_link(d, "first", "sub/second");
		  put_link(d, "sub/second", "../real.bin");
		  return std::string();
	  },
	  { "real.bin" } },
	{ "symlink_to_nothing_yet", "link.bin",
	  [](const std::string &d) {
		  put_link(d, "link.bin", "made.bin");
		  return std::string();
	  },
	  { "made.bin" } },
	{ "hard_link", "second.bin",
	  [](const std::string &d) {
		  put_file(d, "first.bin", 0644);
		  fs::create_hard_link(d + "/first.bin", d + "/second.bin");
		  return std::string();
	  },
	  { "first.bin", "second.bin" }, true },
	{ "character_device", "null",
	  [](const std::string &d) {
		  if (geteuid() != 0)
			  return std::string("mknod of a character device needs root");
		  struct statvfs v;
		  if (statvfs(d.c_str(), &v) == 0 && (v.f_flag & ST_NODEV))
			  return std::string("the temporary directory is on a filesystem mounted nodev");
		  if (mknod((d + "/null").c_str(), S_IFCHR | 0620, makedev(1, 3)) != 0)
			  return std::string("mknod failed: ") + strerror(errno);
		  return std::string();
	  },
	  {}, true },
	{ "fifo_with_a_reader", "fifo",
	  [](const std::string &d) {
		  if (mkfifo((d + "/fifo").c_str(), 0640) != 0)
			  return std::string("mkfifo failed: ") + strerror(errno);
		  return std::string();
	  },
	  {}, true, "fifo" },
	{ "socket", "sock",
	  [](const std::string &d) {
		  if (mknod((d + "/sock").c_str(), S_IFSOCK | 0644, 0) != 0)
			  return std::string("mknod of a socket failed: ") + strerror(errno);
		  return std::string();
	  },
	  {}, false, nullptr, "a socket, which cannot be opened as a file" },
	// As /dev/stdout is, but inside the run's directory: a tool that replaced
	// the link instead of writing to the descriptor would not touch the system.
	{ "link_to_standard_output", "stdout",
	  [](const std::string &d) {
		  put_link(d, "stdout", "/proc/self/fd/1");
		  return std::string();
	  },
	  { "-" }, true },
	// The descriptor's names the tool writes through rather than follows, and
	// names that only look like one of them, which are paths like any other.
	{ "dev_fd", "/dev/fd/1", [](const std::string &) { return std::string(); }, { "-" }, true },
	{ "thread_self_fd", "/proc/thread-self/fd/1", [](const std::string &) { return std::string(); },
	  { "-" }, true },
	{ "descriptor_open_for_reading", "/dev/fd/0", [](const std::string &) { return std::string(); },
	  {}, false, nullptr, "descriptor 0 is not open for writing" },
	{ "descriptor_name_with_more_after_it", "/dev/fd/1x", [](const std::string &) { return std::string(); },
	  {}, false, nullptr, "No such file or directory" },
	{ "descriptor_number_of_ten_digits", "/dev/fd/0000000001", [](const std::string &) { return std::string(); },
	  {}, false, nullptr, "No such file or directory" },
	// A kernel interface takes writes but no file beside it; the tool's own
	// name is harmless to write (the kernel keeps its first 15 bytes).
	{ "file_of_the_proc_filesystem", "/proc/self/comm", [](const std::string &) { return std::string(); },
	  {}, true },
	{ "dash_is_standard_output", "-", [](const std::string &) { return std::string(); }, { "-" }, true },
	// Its link names the other process's file (or "pipe:[…]", or a deleted
	// file's old name): never a path to write.
	{ "descriptor_of_another_process", "/proc/1/fd/1", [](const std::string &) { return std::string(); },
	  {}, false, nullptr,
	  "a descriptor of another process (pid 1): its link names that process's file, which -o "
	  "does not follow; give the file's own path" },
	// As fs.protected_symlinks rules, whatever the system's setting: another
	// user's link in a sticky directory anyone may write is not followed,
	// pointing at a file or at nothing yet; one of the writer or of the
	// directory's owner is.
	{ "others_symlink_in_a_sticky_directory", "tmp/out.bin",
	  [](const std::string &d) {
		  if (!needs_root().empty())
			  return needs_root();
		  put_sticky_dir(d, "tmp");
		  put_file(d, "root_only.bin", 0600);
		  put_link(d, "tmp/out.bin", "../root_only.bin");
		  put_owner(d + "/tmp/out.bin", other_user, other_user);
		  return std::string();
	  },
	  {}, false, nullptr,
	  "a symbolic link of another user (uid 12345) in tmp, a sticky directory anyone may write: "
	  "not followed (as fs.protected_symlinks rules)" },
	{ "others_dangling_symlink_in_a_sticky_directory", "tmp/out.bin",
	  [](const std::string &d) {
		  if (!needs_root().empty())
			  return needs_root();
		  put_sticky_dir(d, "tmp");
		  put_link(d, "tmp/out.bin", "../made_by_root.bin");
		  put_owner(d + "/tmp/out.bin", other_user, other_user);
		  return std::string();
	  },
	  {}, false, nullptr,
	  "a symbolic link of another user (uid 12345) in tmp, a sticky directory anyone may write: "
	  "not followed (as fs.protected_symlinks rules)" },
	{ "symlink_of_the_sticky_directorys_owner", "tmp/out.bin",
	  [](const std::string &d) {
		  if (!needs_root().empty())
			  return needs_root();
		  put_sticky_dir(d, "tmp", other_user);
		  put_file(d, "real.bin", 0644);
		  put_link(d, "tmp/out.bin", "../real.bin");
		  put_owner(d + "/tmp/out.bin", other_user, other_user);
		  return std::string();
	  },
	  { "real.bin" } },
	// As fs.protected_regular rules: a file put in a shared sticky directory
	// by another user is not filled, even where it may be written.
	{ "others_file_in_a_sticky_directory", "tmp/out.bin",
	  [](const std::string &d) {
		  if (!needs_root().empty())
			  return needs_root();
		  put_sticky_dir(d, "tmp");
		  put_file(d, "tmp/out.bin", 0666);
		  put_owner(d + "/tmp/out.bin", other_user, other_user);
		  return std::string();
	  },
	  {}, false, nullptr,
	  "a file of another user (uid 12345) in tmp, a sticky directory others may write: not "
	  "written (as fs.protected_regular rules)",
	  true },
	// Where no file can be made beside it, a file that may be written is
	// written in place, as the shell's > writes it.
	{ "writable_file_in_a_directory_that_is_not", "ro/out.bin",
	  [](const std::string &d) {
		  if (!needs_root().empty())
			  return needs_root();
		  fs::create_directory(d + "/ro");
		  put_file(d, "ro/out.bin", 0666);
		  chmod((d + "/ro").c_str(), 0555);
		  return std::string();
	  },
	  { "ro/out.bin" }, true, nullptr, nullptr, true },
	// A new file would have the writer's group, which is not the file's.
	{ "group_the_writer_cannot_give", "out.bin",
	  [](const std::string &d) {
		  if (!needs_root().empty())
			  return needs_root();
		  put_owner(d, nobody, nobody);
		  put_file(d, "out.bin", 0664);
		  put_owner(d + "/out.bin", nobody, 0);
		  return std::string();
	  },
	  { "out.bin" }, true, nullptr, nullptr, true },
	// Attributes a new file can be given are carried over; one it cannot be
	// given (a security label, by its owner) keeps the file, written in place.
	{ "file_with_an_acl_and_xattrs", "out.bin",
	  [](const std::string &d) {
		  put_file(d, "out.bin", 0644);
		  try {
			  put_xattr(d + "/out.bin", "user.qv7042", "kept");
			  put_xattr(d + "/out.bin", "system.posix_acl_access", acl_with_another_user());
		  } catch (const std::exception &e) {
			  return std::string("no user xattrs or ACLs here: ") + e.what();
		  }
		  return std::string();
	  },
	  { "out.bin" } },
	{ "file_with_an_xattr_its_owner_cannot_set", "out.bin",
	  [](const std::string &d) {
		  if (!needs_root().empty())
			  return needs_root();
		  put_owner(d, nobody, nobody);
		  put_file(d, "out.bin", 0644);
		  put_owner(d + "/out.bin", nobody, nobody);
		  try {
			  put_xattr(d + "/out.bin", "security.qv7042", "label");
		  } catch (const std::exception &e) {
			  return std::string("no security xattrs here: ") + e.what();
		  }
		  return std::string();
	  },
	  { "out.bin" }, true, nullptr, nullptr, true },
	{ "directory", "out",
	  [](const std::string &d) {
		  fs::create_directory(d + "/out");
		  return std::string();
	  },
	  {}, false, nullptr, "is a directory" },
	{ "symlink_to_a_directory", "link",
	  [](const std::string &d) {
		  fs::create_directory(d + "/out");
		  put_link(d, "link", "out/");
		  return std::string();
	  },
	  {}, false, nullptr, "is a directory" },
	{ "loop_of_symlinks", "one",
	  [](const std::string &d) {
		  put_link(d, "one", "two");
		  put_link(d, "two", "one");
		  return std::string();
	  },
	  {}, false, nullptr, "Too many levels of symbolic links" },
};

class OutputTarget : public testing::TestWithParam<target_case> {};

struct run {
	program_result r;
	std::string from_fifo;
	snapshot before, after;
};

run run_on_target(const target_case &c, const std::string &input, const std::string &dir)
{
	run out;
	int reader = -1;
	if (c.fifo) {
		// Open before the run so the tool's open for writing finds a reader;
		// The block waits in the pipe until read after the run.
		reader = open((dir + "/" + c.fifo).c_str(), O_RDONLY | O_NONBLOCK);
		if (reader < 0)
			throw std::runtime_error("cannot open the FIFO for reading");
	}
	out.before = survey(dir);
	std::vector<std::string> argv = { "env", "-C", dir, TOOL_BINARY, "parse", input, "-o", c.arg, "--log-mask", "0" };
	if (c.as_nobody) {
		// The scratch directory is root's; the run's own may be entered.
		chmod(scratch_dir().c_str(), 0711);
		argv.insert(argv.begin(), { "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups" });
	}
	out.r = run_program(argv, "");
	out.after = survey(dir);
	if (reader >= 0) {
		char buf[4096];
		for (ssize_t n; (n = read(reader, buf, sizeof(buf))) > 0;)
			out.from_fifo.append(buf, (size_t)n);
		close(reader);
	}
	return out;
}

std::string fresh_dir(const std::string &name)
{
	std::string d = scratch_dir() + "/" + name;
	fs::remove_all(d);
	fs::create_directories(d);
	return d;
}

TEST_P(OutputTarget, OnlyTheTargetChanges)
{
	const target_case &c = GetParam();
	const std::vector<unsigned char> block = block_of(fixture("base.dts"));
	const std::string block_text(block.begin(), block.end());

	std::string dir = fresh_dir(std::string("ok_") + c.name);
	std::string skip = c.make(dir);
	if (!skip.empty())
		GTEST_SKIP() << skip;
	run ok = run_on_target(c, fixture("base.dts"), dir);
	if (c.error) {
		EXPECT_EQ(ok.r.status, 2) << ok.r.err;
		EXPECT_EQ(ok.r.err, "qv7042-dts: error: " + std::string(c.arg) + ": " + c.error + "\n");
		EXPECT_EQ(ok.after, ok.before) << "a refused target changed the directory";
	} else {
		ASSERT_EQ(ok.r.status, 0) << ok.r.err;
		EXPECT_EQ(ok.r.err, "");
		bool to_stdout = std::count(c.written.begin(), c.written.end(), "-") > 0;
		EXPECT_EQ(ok.r.out, to_stdout ? block_text : "") << "stdout";
		if (c.fifo) {
			EXPECT_EQ(ok.from_fifo, block_text) << "what the FIFO's reader got";
		}
		for (const auto &[path, was] : ok.before) {
			SCOPED_TRACE(path);
			ASSERT_TRUE(ok.after.count(path)) << "removed";
			node_state now = ok.after.at(path);
			if (std::count(c.written.begin(), c.written.end(), path)) {
				EXPECT_EQ(now.content, block_text) << "does not hold the block";
				EXPECT_EQ(now.mode, was.mode) << "kind or mode changed";
				EXPECT_EQ(now.uid, was.uid) << "owner changed";
				EXPECT_EQ(now.gid, was.gid) << "group changed";
				EXPECT_EQ(now.xattrs, was.xattrs) << "extended attributes (or the ACL) changed";
				EXPECT_EQ(now.nlink, was.nlink) << "a name lost";
				if (c.in_place) {
					EXPECT_EQ(now.ino, was.ino) << "replaced, not written in place";
				}
			} else {
				EXPECT_EQ(now, was) << "changed, and it is not the target";
			}
		}
		for (const auto &[path, now] : ok.after) {
			if (ok.before.count(path))
				continue;
			SCOPED_TRACE(path);
			EXPECT_TRUE(std::count(c.written.begin(), c.written.end(), path)) << "left behind";
			EXPECT_EQ(now.mode, S_IFREG | (0666 & ~umask_now())) << "a new file's kind or mode";
			EXPECT_EQ(now.content, block_text) << "does not hold the block";
		}
	}

	// The same target when the parse fails: nothing changes, nothing is read.
	dir = fresh_dir(std::string("failed_") + c.name);
	c.make(dir);
	run failed = run_on_target(c, std::string(TOOL_CORE_FIXTURE_DIR) + "/no_chip.dts", dir);
	EXPECT_EQ(failed.r.status, 2) << failed.r.err;
	EXPECT_EQ(failed.r.out, "");
	EXPECT_EQ(failed.from_fifo, "");
	EXPECT_EQ(failed.after, failed.before) << "a failed run changed the directory";
}

INSTANTIATE_TEST_SUITE_P(Kinds, OutputTarget, testing::ValuesIn(target_cases),
			 [](const testing::TestParamInfo<target_case> &i) { return i.param.name; });

// A write that fails once the temporary exists (here: past the file-size
// limit) removes it and leaves the target as it was, for each target that
// is replaced by rename.
TEST(OutputTarget, FailedWriteLeavesTheTargetAsItWas)
{
	for (const target_case &c : target_cases) {
		if (c.in_place || c.error || c.fifo)
			continue;
		SCOPED_TRACE(c.name);
		std::string dir = fresh_dir(std::string("too_large_") + c.name);
		c.make(dir);
		snapshot before = survey(dir);
		program_result r = run_program({ "prlimit", "--fsize=512", "env", "-C", dir, TOOL_BINARY, "parse",
						 fixture("base.dts"), "-o", c.arg, "--log-mask", "0" },
					       "");
		EXPECT_EQ(r.status, 2) << r.err;
		EXPECT_EQ(r.err, "qv7042-dts: error: " + std::string(c.arg) + ": " + strerror(EFBIG) + "\n");
		EXPECT_EQ(survey(dir), before) << "the directory changed";
	}
}

// A run stopped while its input still arrives through a FIFO: half of a good
// source is written, then the signal comes. It ends by that signal, and the
// directory holds the FIFO alone.
class KilledRun : public testing::TestWithParam<int> {};

TEST_P(KilledRun, LeavesNoFile)
{
	const int sig = GetParam();
	std::string dir = fresh_dir("killed_" + std::to_string(sig));
	ASSERT_EQ(mkfifo((dir + "/in.dts").c_str(), 0600), 0) << strerror(errno);
	std::ifstream src(fixture("base.dts"), std::ios::binary);
	std::string source((std::istreambuf_iterator<char>(src)), {});
	ASSERT_FALSE(source.empty());

	pid_t pid = fork();
	ASSERT_GE(pid, 0);
	if (pid == 0) {
		int null = open("/dev/null", O_RDWR);
		dup2(null, 0);
		dup2(null, 1);
		dup2(null, 2);
		if (chdir(dir.c_str()) == 0)
			execl(TOOL_BINARY, TOOL_BINARY, "parse", "in.dts", "-o", "out.bin", (char *)nullptr);
		_exit(127);
	}
	// The writer's open succeeds once the tool has the FIFO open for reading.
	int fd = -1;
	for (int i = 0; i < 3000 && fd < 0; i++) {
		fd = open((dir + "/in.dts").c_str(), O_WRONLY | O_NONBLOCK);
		if (fd < 0)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	if (fd < 0) {
		kill(pid, SIGKILL);
		waitpid(pid, nullptr, 0);
		FAIL() << "the tool never opened its input";
	}
	EXPECT_EQ(write(fd, source.data(), source.size() / 2), (ssize_t)(source.size() / 2));
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	kill(pid, sig);
	int st = 0;
	ASSERT_EQ(waitpid(pid, &st, 0), pid);
	close(fd);
	EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == sig)
		<< "not ended by signal " << sig << ": status " << st;
	snapshot after = survey(dir);
	std::vector<std::string> names;
	for (const auto &[path, n] : after)
		names.push_back(path);
	EXPECT_EQ(names, std::vector<std::string>{ "in.dts" });
}

INSTANTIATE_TEST_SUITE_P(Signals, KilledRun, testing::Values(SIGTERM, SIGINT, SIGHUP),
			 [](const testing::TestParamInfo<int> &i) { return std::string(strsignal(i.param)); });
// Under ptrace a sanitizer build cannot check for leaks at exit, and says so
// with a failing status: the traced runs leave that check out.
std::string asan_options_untraced()
{
	const char *given = getenv("ASAN_OPTIONS");
	return std::string("ASAN_OPTIONS=") + (given && *given ? std::string(given) + ":" : "") + "detect_leaks=0";
}

// A signal that comes while the temporary file exists: strace sends it as the
// tool enters fsync, between writing the temporary and renaming it, so the
// moment is the tool's own, whatever the machine's load. The tool must remove
// the temporary (the trace shows the unlink), keep the old file, and end by
// that signal; one the tool was started with ignored (env --ignore-signal,
// as nohup does) stays ignored, and the write completes.
struct write_signal_case {
	int sig;
	bool ignored_at_start;
};

void PrintTo(const write_signal_case &c, std::ostream *os)
{
	*os << strsignal(c.sig) << (c.ignored_at_start ? ", ignored at start" : "");
}

class KilledWhileWriting : public testing::TestWithParam<write_signal_case> {};

TEST_P(KilledWhileWriting, RemovesTheTemporary)
{
	const write_signal_case &c = GetParam();
	if (run_program({ "strace", "-qq", "-o", "/dev/null", "true" }, "").status != 0)
		GTEST_SKIP() << "strace cannot trace here (no ptrace)";
	std::string dir = fresh_dir("killed_writing_" + std::to_string(c.sig) + (c.ignored_at_start ? "_ign" : ""));
	put_file(dir, "out.bin", 0600);
	snapshot before = survey(dir);
	std::string trace = scratch_dir() + "/trace_" + std::to_string(c.sig) + (c.ignored_at_start ? "_ign" : "");
	std::string name = std::string("SIG") + sigabbrev_np(c.sig);
	std::vector<std::string> argv = { "strace", "-qq", "-o", trace, "-e", "trace=fsync,unlink,rename", "-e",
					  "inject=fsync:signal=" + name, "env", "-C", dir };
	if (c.ignored_at_start)
		argv.push_back("--ignore-signal=" + name);
	argv.push_back(asan_options_untraced());
	argv.insert(argv.end(), { TOOL_BINARY, "parse", fixture("base.dts"), "-o", "out.bin", "--log-mask", "0" });
	program_result r = run_program(argv, "");
	std::ifstream in(trace);
	std::string traced((std::istreambuf_iterator<char>(in)), {});

	if (c.ignored_at_start) {
		EXPECT_EQ(r.status, 0) << r.err;
		snapshot after = survey(dir);
		std::vector<unsigned char> block = block_of(fixture("base.dts"));
		EXPECT_EQ(after.at("out.bin").content, std::string(block.begin(), block.end()));
		EXPECT_EQ(after.size(), 1u) << "a temporary is left";
		return;
	}
	// strace ends as the program it traced did.
	EXPECT_EQ(r.status, 128 + c.sig) << "not ended by the signal; stderr:\n" << r.err << "\ntrace:\n" << traced;
	EXPECT_NE(traced.find("unlink(\"./.qv7042-dts."), std::string::npos) << "the temporary was not removed: " << traced;
	EXPECT_EQ(traced.find("rename("), std::string::npos) << "renamed: " << traced;
	EXPECT_EQ(survey(dir), before) << "the temporary is left, or the old file changed";
}

const write_signal_case write_signal_cases[] = {
	{ SIGTERM, false }, { SIGINT, false },	{ SIGHUP, false },  { SIGQUIT, false }, { SIGUSR1, false },
	{ SIGUSR2, false }, { SIGALRM, false }, { SIGPIPE, false }, { SIGXCPU, false }, { SIGPROF, false },
	{ SIGHUP, true },   { SIGPIPE, true },	{ SIGTERM, true },
};

INSTANTIATE_TEST_SUITE_P(Signals, KilledWhileWriting, testing::ValuesIn(write_signal_cases),
			 [](const testing::TestParamInfo<write_signal_case> &i) {
				 return std::string(sigabbrev_np(i.param.sig)) +
					(i.param.ignored_at_start ? "_ignored_at_start" : "");
			 });
} // namespace
