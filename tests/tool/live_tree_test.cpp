// Live-tree directories, run as a program on trees made in a directory of
// their own: what the kernel writes there (directories, regular files) is
// read, with the node path the directory stands for; anything else, a file
// or tree too large for a flattened tree, and a loop of links are each one
// error line naming the entry at fault, at once (a run that blocks is killed
// by timeout and fails).
#include "tool_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
const char chip[] = "live/wlc@3b";

void put(const std::string &path, const std::string &bytes)
{
	fs::create_directories(fs::path(path).parent_path());
	std::ofstream(path, std::ios::binary) << bytes;
}

// The chip's node as the kernel shows it: its properties and its "name".
void put_chip(const std::string &dir)
{
	put(dir + "/" + chip + "/compatible", std::string("qv7042,adsp", 12));
	put(dir + "/" + chip + "/gpio_en", std::string("\0\0\1\2", 4));
	put(dir + "/" + chip + "/name", std::string("wlc", 4));
}

void put_node(const std::string &dir, const std::string &name, mode_t kind)
{
	if (mknod((dir + "/" + chip + "/" + name).c_str(), kind | 0644, 0) != 0)
		throw std::runtime_error("mknod " + name + ": " + strerror(errno));
}

void put_sized(const std::string &dir, const std::string &name, off_t size)
{
	put(dir + "/" + chip + "/" + name, "");
	if (truncate((dir + "/" + chip + "/" + name).c_str(), size) != 0)
		throw std::runtime_error("truncate " + name);
}

struct live_case {
	const char *name;
	// Adds to the chip's node; returns why the case cannot run here, or "".
	std::string (*make)(const std::string &dir);
	const char *input;                    // the directory given, relative to the run's
	const char *node_path;                // success: the path the node command prints
	const char *at_fault = nullptr;       // failure: the entry the error names
	const char *why = nullptr;            // and how its reason begins
};

void PrintTo(const live_case &c, std::ostream *os)
{
	*os << c.name;
}

std::string nothing(const std::string &)
{
	return "";
}

const live_case live_cases[] = {
	{ "whole_tree", nothing, "live", "/wlc@3b" },
	{ "node_directory", nothing, chip, "/wlc@3b" },
	{ "node_directory_with_a_trailing_slash", nothing, "live/wlc@3b/", "/wlc@3b" },
	{ "within_the_size_of_a_flattened_tree",
	  [](const std::string &d) {
		  put_sized(d, "firmware-blob", 2000000);
		  return std::string();
	  },
	  "live", "/wlc@3b" },
	{ "fifo",
	  [](const std::string &d) {
		  put_node(d, "gpio_en_vaild_val", S_IFIFO);
		  return std::string();
	  },
	  "live", nullptr, "live/wlc@3b/gpio_en_vaild_val", "a FIFO: a live tree holds only directories" },
	{ "socket",
	  [](const std::string &d) {
		  put_node(d, "sock", S_IFSOCK);
		  return std::string();
	  },
	  "live", nullptr, "live/wlc@3b/sock", "a socket: " },
	{ "device_behind_a_symlink",
	  [](const std::string &d) {
		  struct stat st;
		  if (stat("/dev/null", &st) != 0 || !S_ISCHR(st.st_mode))
			  return std::string("/dev/null is not a character device on this machine");
		  fs::create_symlink("/dev/null", d + "/" + chip + "/dev");
		  return std::string();
	  },
	  "live", nullptr, "live/wlc@3b/dev", "a character device: " },
	{ "property_too_large",
	  [](const std::string &d) {
		  put_sized(d, "huge", 300 << 20);
		  return std::string();
	  },
	  "live", nullptr, "live/wlc@3b/huge", "314572800 bytes, larger than a flattened tree can hold" },
	{ "tree_too_large",
	  [](const std::string &d) {
		  for (int i = 0; i < 20; i++)
			  put_sized(d, "part" + std::to_string(i), 120000);
		  return std::string();
	  },
	  "live", nullptr, "live", "the tree passes 2097152 bytes" },
	{ "symlink_back_up_the_tree",
	  [](const std::string &d) {
		  fs::create_symlink("..", d + "/" + chip + "/up");
		  return std::string();
	  },
	  "live", nullptr, "live/wlc@3b/up", "a symbolic link that leads back to live, which holds it" },
	{ "symlink_to_itself",
	  [](const std::string &d) {
		  fs::create_symlink("self", d + "/" + chip + "/self");
		  return std::string();
	  },
	  "live", nullptr, "live/wlc@3b/self", "Too many levels of symbolic links" },
	{ "nested_too_deep",
	  [](const std::string &d) {
		  std::string p = d + "/" + chip;
		  for (int i = 0; i < 70; i++)
			  p += "/n";
		  fs::create_directories(p);
		  return std::string();
	  },
	  "live", nullptr, nullptr, "nodes nested more than 64 deep" },
};

class LiveTree : public testing::TestWithParam<live_case> {};

TEST_P(LiveTree, ReadAsTheKernelWritesIt)
{
	const live_case &c = GetParam();
	std::string dir = scratch_dir() + "/live_" + c.name;
	fs::remove_all(dir);
	put_chip(dir);
	std::string skip = c.make(dir);
	if (!skip.empty()) {
		fs::remove_all(dir);
		GTEST_SKIP() << skip;
	}
	program_result r = run_program({ "timeout", "10", "env", "-C", dir, TOOL_BINARY, "node", c.input }, "");
	fs::remove_all(dir);

	if (c.node_path) {
		ASSERT_EQ(r.status, 0) << r.err;
		EXPECT_EQ(r.err, "");
		EXPECT_EQ(r.out.substr(0, r.out.find('\n')), std::string("// ") + c.node_path);
		EXPECT_NE(r.out.find("\tgpio_en = [00 00 01 02];\n"), std::string::npos) << r.out;
		return;
	}
	EXPECT_EQ(r.status, 2) << "124 is a run that blocked; stderr:\n" << r.err;
	EXPECT_EQ(r.out, "");
	ASSERT_FALSE(r.err.empty());
	EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
	std::string prefix = "qv7042-dts: error: ";
	if (c.at_fault)
		prefix += std::string(c.at_fault) + ": ";
	ASSERT_EQ(r.err.compare(0, prefix.size(), prefix), 0) << r.err << "should begin with " << prefix;
	size_t why = c.at_fault ? prefix.size() : r.err.find(": ", prefix.size()) + 2;
	EXPECT_EQ(r.err.compare(why, strlen(c.why), c.why), 0) << r.err << "the reason should begin with " << c.why;
}

INSTANTIATE_TEST_SUITE_P(Directories, LiveTree, testing::ValuesIn(live_cases),
			 [](const testing::TestParamInfo<live_case> &i) { return i.param.name; });
} // namespace
