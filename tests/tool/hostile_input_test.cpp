// qv7042-dts handed hostile input, run as a program: crafted overlays, trees
// as deep, as wide and as large as a flattened tree can be, bytes meant for a
// terminal. Each case gives its exit status and the start of its first
// stderr line, and must end within a time and a memory bound that only a
// quadratic walk or an unbounded buffer would pass; no case may write a raw
// control byte to stdout or stderr. Trees are made at test time (dtc for
// sources, libfdt's sequential writer for shapes dtc cannot write).
#include "hostile_trees.h"
#include "tool_support.h"
#include "trees.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>
#include <map>
#include <cstring>

namespace {
using file_map = std::map<std::string, std::string>;

struct hostile_case {
	const char *name;
	std::function<file_map()> files; // made in the run's directory
	std::vector<std::string> args;
	int status;
	const char *message; // how the first stderr line begins; "" for no stderr at all
	std::vector<std::string> env = {}; // NAME=VALUE for the run
	const char *out_line = nullptr;    // a line stdout must hold
	const char *not_made = nullptr;    // a file the run must not leave in its directory
	std::map<std::string, std::string> links = {}; // symbolic links made beside the files
	size_t stdin_bytes = 0; // this many bytes of a blob's magic and zeros on standard input
};

// A sparse file of size bytes that starts with a blob's magic, made once.
std::string sparse_blob(size_t size)
{
	std::string path = scratch_dir() + "/sparse_" + std::to_string(size);
	if (access(path.c_str(), F_OK) != 0) {
		write_scratch("sparse_" + std::to_string(size), "\xd0\x0d\xfe\xed");
		if (truncate(path.c_str(), (off_t)size) != 0)
			throw std::runtime_error("truncate " + path);
	}
	return path;
}

// A live tree: the root with n property files, and the chip's node.
file_map live_tree_files(int n)
{
	file_map f = { { "lt/wlc@3b/compatible", std::string("qv7042,adsp", 12) } };
	char name[32];
	for (int i = 0; i < n; i++) {
		snprintf(name, sizeof(name), "lt/p%05d", i);
		f[name] = std::string("\0\0\0\1", 4);
	}
	return f;
}

// A source whose macros expand to ten to the twelfth copies of x.
std::string macro_bomb()
{
	std::string s = "/dts-v1/;\n#define A0 x x x x x x x x x x\n";
	for (int i = 1; i < 12; i++) {
		std::string prev = "A" + std::to_string(i - 1);
		s += "#define A" + std::to_string(i);
		for (int k = 0; k < 10; k++)
			s += " " + prev;
		s += "\n";
	}
	return s + "/ { p = \"A11\"; q = A11; };\n";
}

const char chip_dts[] = "/dts-v1/;\n/ { wlc@3b { compatible = \"qv7042,adsp\"; }; };\n";

// A chip node whose property names and strings hold what a terminal obeys.
std::string control_bytes_tree()
{
	tree_writer w;
	w.begin("").begin("wlc@3b").prop("compatible", std::string("qv7042,adsp", 12));
	w.prop("gpio_en\nforged = [00];", std::string("\0\0\0\1", 4));
	w.prop("title\x1b]0;owned\x07", "");
	const char groups[] = "8866\0rx_fod_\x1b[2J\xc2\x9b\xff\0a\0b\0c";
	w.prop("fod_para_group", std::string(groups, sizeof(groups)));
	return w.end().end().finish();
}

void PrintTo(const hostile_case &c, std::ostream *os)
{
	*os << c.name;
}

file_map with_base(file_map files)
{
	files["base.dts"] = chip_base_dts;
	return files;
}

const hostile_case hostile_cases[] = {
	// libfdt reads and writes a local fixup's cell wherever its offset points.
	{ "local_fixup_far_past_its_property",
	  [] { return with_base({ { "lfix.dts", local_fixup_overlay("0xfffffffc") } }); },
	  { "parse", "base.dts", "--overlay", "lfix.dts" }, 2,
	  "qv7042-dts: error: lfix.dts: local fixup of x in /fragment@0/__overlay__/node: offset "
	  "4294967292 lies outside the property (4 bytes)" },
	{ "local_fixup_just_past_its_property",
	  [] { return with_base({ { "lfix.dts", local_fixup_overlay("0x78") } }); },
	  { "parse", "base.dts", "--overlay", "lfix.dts" }, 2,
	  "qv7042-dts: error: lfix.dts: local fixup of x in /fragment@0/__overlay__/node: offset 120 "
	  "lies outside the property (4 bytes)" },
	{ "local_fixup_inside_its_property",
	  [] { return with_base({ { "lfix.dts", local_fixup_overlay("0") } }); },
	  { "parse", "base.dts", "--overlay", "lfix.dts", "--log-mask", "0" }, 0, "" },
	// libfdt's FDT_ERR_NOSPACE for a fixup past its property once read as "more room".
	{ "fixup_past_its_property",
	  [] { return with_base({ { "fix.dts", fixup_overlay("/fragment@0/__overlay__:x:4096") } }); },
	  { "parse", "base.dts", "--overlay", "fix.dts" }, 2,
	  "qv7042-dts: error: fix.dts: fixup \"/fragment@0/__overlay__:x:4096\" of label &i2c lies "
	  "outside the property (4 bytes)" },
	{ "fixup_that_wraps_around",
	  [] { return with_base({ { "fix.dts", fixup_overlay("/fragment@0/__overlay__:x:4294967292") } }); },
	  { "parse", "base.dts", "--overlay", "fix.dts" }, 2,
	  "qv7042-dts: error: fix.dts: fixup \"/fragment@0/__overlay__:x:4294967292\" of label &i2c "
	  "lies outside the property (4 bytes)" },
	{ "fixup_of_a_property_not_there",
	  [] { return with_base({ { "fix.dts", fixup_overlay("/fragment@0/__overlay__:y:0") } }); },
	  { "parse", "base.dts", "--overlay", "fix.dts" }, 2,
	  "qv7042-dts: error: fix.dts: fixup \"/fragment@0/__overlay__:y:0\" of label &i2c names a "
	  "property its node does not have" },
	{ "fixup_not_path_property_offset",
	  [] { return with_base({ { "fix.dts", fixup_overlay("/fragment@0/__overlay__:x") } }); },
	  { "parse", "base.dts", "--overlay", "fix.dts" }, 2,
	  "qv7042-dts: error: fix.dts: fixup \"/fragment@0/__overlay__:x\" of label &i2c is not "
	  "<node path>:<property>:<offset>" },
	{ "fixup_inside_its_property",
	  [] { return with_base({ { "fix.dts", fixup_overlay("/fragment@0/__overlay__:x:0") } }); },
	  { "parse", "base.dts", "--overlay", "fix.dts", "--log-mask", "0" }, 0, "" },
	// libfdt recurses once a level of the overlay.
	{ "overlay_100000_levels_deep", [] { return with_base({ { "deep.dtbo", deep_overlay(100000) } }); },
	  { "parse", "base.dts", "--overlay", "deep.dtbo" }, 2,
	  "qv7042-dts: error: deep.dtbo: nodes nested more than 64 deep" },
	{ "overlay_as_deep_as_linux_unflattens",
	  [] { return with_base({ { "deep.dtbo", deep_overlay(62) } }); },
	  { "parse", "base.dts", "--overlay", "deep.dtbo", "--log-mask", "0" }, 0, "" },
	// What the input holds that a terminal would obey is shown escaped, and a
	// name with a newline stays on its line.
	{ "control_bytes_in_names_node", [] { return file_map{ { "ctl.dtb", control_bytes_tree() } }; },
	  { "node", "ctl.dtb" }, 0, "", {}, "\tgpio_en\\x0aforged = [00]; = [00 00 00 01];" },
	{ "control_bytes_in_names_check", [] { return file_map{ { "ctl.dtb", control_bytes_tree() } }; },
	  { "check", "ctl.dtb" }, 1, "", {},
	  "error: fod_para_group: set name \"rx_fod_\\x1b[2J\\xc2\\x9b\\xff\" of group 0 (string 1), "
	  "column SC_RX_FOD_5V_5V, matches no set (log: <3>[E/wireless_qv7042_dts] invalid index of "
	  "RX_FOD_5V_5V): the word stays 0, which the ADSP reads as set 0 (rx_fod_5v_5v_common)" },
	{ "control_bytes_in_the_log", [] { return file_map{ { "ctl.dtb", control_bytes_tree() } }; },
	  { "parse", "ctl.dtb", "-o", "out.bin" }, 0, "<3>[E/wireless_qv7042_dts] qv7042_adsp_parse_dts in" },
	{ "control_bytes_in_an_error", [] { return file_map{ { "chip.dts", chip_dts } }; },
	  { "parse", "chip.dts", "--node", "/\x1b]0;owned\x07" }, 2,
	  "qv7042-dts: error: chip.dts: node /\\x1b]0;owned\\x07: no such node" },
	{ "output_empty", [] { return file_map{ { "chip.dts", chip_dts } }; }, { "parse", "chip.dts", "-o", "" },
	  2, "qv7042-dts: error: command line: --output: is empty: give a file, or - for standard output" },
	// cpp runs without what would change what it includes or writes.
	{ "cpath_not_searched",
	  [] { return file_map{ { "inc.dts", std::string("#include \"x.h\"\n") + chip_dts }, { "cpath/x.h", "" } }; },
	  { "parse", "inc.dts" }, 2, "qv7042-dts: error: inc.dts: cpp failed:", { "CPATH=cpath" } },
	{ "dependencies_output_not_written", [] { return file_map{ { "chip.dts", chip_dts } }; },
	  { "parse", "chip.dts", "-o", "out.bin", "--log-mask", "0" }, 0, "",
	  { "DEPENDENCIES_OUTPUT=deps.txt", "SUNPRO_DEPENDENCIES=sun.txt" }, nullptr, "deps.txt" },
	// A cc1 that fails, where COMPILER_PATH would have cpp run it.
	{ "compiler_path_not_searched", [] { return file_map{ { "chip.dts", chip_dts } }; },
	  { "parse", "chip.dts", "-o", "out.bin", "--log-mask", "0" }, 0, "", { "COMPILER_PATH=bin" }, nullptr,
	  nullptr, { { "bin/cc1", "/bin/false" } } },
	// Nothing larger than the largest flattened tree is read whole.
	{ "blob_of_600_mb", [] { return file_map{}; }, { "parse", "big.dtb" }, 2,
	  "qv7042-dts: error: big.dtb: 629145600 bytes, larger than a flattened tree can hold (arm64 "
	  "Linux boots from 2097152 at most)",
	  {}, nullptr, nullptr, { { "big.dtb", sparse_blob(600u << 20) } } },
	{ "overlay_of_600_mb", [] { return file_map{ { "chip.dts", chip_dts } }; },
	  { "parse", "chip.dts", "--overlay", "big.dtbo" }, 2,
	  "qv7042-dts: error: big.dtbo: 629145600 bytes, larger than a flattened tree can hold",
	  {}, nullptr, nullptr, { { "big.dtbo", sparse_blob(600u << 20) } } },
	{ "standard_input_past_2_mib", [] { return file_map{}; }, { "parse", "-" }, 2,
	  "qv7042-dts: error: standard input: more than 2097152 bytes, larger than a flattened tree can "
	  "hold (arm64 Linux boots from 2097152 at most), not read further",
	  {}, nullptr, nullptr, {}, 3u << 20 },
	{ "macros_without_end", [] { return file_map{ { "bomb.dts", macro_bomb() } }; }, { "parse", "bomb.dts" },
	  2, "qv7042-dts: error: bomb.dts: cpp's output passes 33554432 bytes" },
	{ "compiled_tree_past_2_mib",
	  [] { return file_map{ { "incbin.dts", "/dts-v1/;\n/ { blob = /incbin/(\"big.bin\"); };\n" } }; },
	  { "parse", "incbin.dts" }, 2,
	  "qv7042-dts: error: incbin.dts: the compiled tree passes 2097152 bytes, larger than a flattened "
	  "tree can hold",
	  {}, nullptr, nullptr, { { "big.bin", sparse_blob(4u << 20) } } },
	// Shapes up to that size, each in time linear in it.
	{ "blob_100000_levels_deep", [] { return file_map{ { "deep.dtb", deep_tree(100000) } }; },
	  { "parse", "deep.dtb", "-o", "out.bin", "--log-mask", "0" }, 0, "" },
	{ "node_not_there_in_a_tree_4000_deep", [] { return file_map{ { "deep.dtb", deep_tree(4000) } }; },
	  { "parse", "deep.dtb", "--node", "/nonexistent" }, 2,
	  "qv7042-dts: error: deep.dtb: node /nonexistent: no such node; nearest: " },
	{ "40000_chip_nodes", [] { return file_map{ { "flat.dtb", flat_chips(40000) } }; }, { "parse", "flat.dtb" },
	  2, "qv7042-dts: error: flat.dtb: 40000 nodes with compatible \"qv7042,adsp\": /wlc@0, /wlc@1, " },
	// Their paths add up to the square of the chain: the list stops at the
	// tree's size and says how many more there are.
	{ "30000_chip_nodes_each_under_the_last", [] { return file_map{ { "chain.dtb", chip_chain(30000) } }; },
	  { "parse", "chain.dtb" }, 2, "qv7042-dts: error: chain.dtb: 30000 nodes with compatible \"qv7042,adsp\": /n, /n/n, " },
	{ "chip_node_of_50000_properties", [] { return file_map{ { "props.dtb", many_properties(50000) } }; },
	  { "check", "props.dtb" }, 1, "" },
	{ "live_tree_of_50000_property_files", [] { return live_tree_files(50000); },
	  { "parse", "lt", "-o", "out.bin", "--log-mask", "0" }, 0, "" },
	{ "names_of_900_kb", [] { return file_map{ { "long.dtb", long_names(900000) } }; },
	  { "check", "long.dtb" }, 1, "" },
};

// Generous for a loaded machine and a sanitizer build; a walk of the square
// of these inputs takes minutes, and the buffers they once took hundreds of MB.
const double seconds_bound = 60;
const long base_memory_kb = 96 * 1024;

class HostileInput : public testing::TestWithParam<hostile_case> {};

TEST_P(HostileInput, EndsInTimeWithItsStatusAndMessage)
{
	const hostile_case &c = GetParam();
	std::string input;
	if (c.stdin_bytes)
		input = "\xd0\x0d\xfe\xed" + std::string(c.stdin_bytes - 4, '\0');
	tool_call call{ c.args, input, c.env, c.files(), {}, c.links };
	// GNU time measures the tool alone: a process forked from this one would
	// count this one's memory as its own, exec or not.
	call.wrapper = { "/usr/bin/time", "-f", "%M", "-o", "max_rss_kb" };
	// A sanitizer build holds freed memory back to catch its use; measured
	// without that, its memory is the tool's, with the shadow beside it.
	const char *asan = getenv("ASAN_OPTIONS");
	call.env.push_back(std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") +
			   "quarantine_size_mb=0:thread_local_quarantine_size_kb=0");
	size_t input_bytes = 0;
	for (const auto &[name, bytes] : call.files)
		input_bytes += bytes.size();
	auto start = std::chrono::steady_clock::now();
	tool_result r = run_tool(call);
	double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

	EXPECT_EQ(r.status, c.status) << "stderr:\n" << r.err.substr(0, 2000);
	std::string first = r.err.substr(0, r.err.find('\n'));
	if (*c.message) {
		EXPECT_EQ(first.substr(0, strlen(c.message)), c.message) << "stderr:\n" << r.err.substr(0, 2000);
	} else {
		EXPECT_EQ(r.err, "");
	}
	EXPECT_LT(seconds, seconds_bound);
	// Its last line (a line before it says the exit status, when not 0).
	std::string measured = r.files.count("max_rss_kb") ? r.files.at("max_rss_kb") : "";
	while (!measured.empty() && measured.back() == '\n')
		measured.pop_back();
	measured = measured.substr(measured.rfind('\n') + 1);
	long max_rss_kb = !measured.empty() && isdigit((unsigned char)measured[0]) ? std::stol(measured) : -1;
	EXPECT_GE(max_rss_kb, 0) << "no measure of the tool's memory";
	EXPECT_LT(max_rss_kb, base_memory_kb + (long)(8 * input_bytes / 1024))
		<< "KB held for " << input_bytes << " bytes of input";
	if (c.out_line) {
		EXPECT_NE(("\n" + r.out).find("\n" + std::string(c.out_line) + "\n"), std::string::npos)
			<< "stdout:\n" << r.out.substr(0, 4000);
	}
	if (c.not_made) {
		EXPECT_EQ(r.after.count(c.not_made), 0u) << c.not_made << " was written";
	}
	for (const std::string *text : { &r.out, &r.err })
		for (unsigned char ch : *text)
			if ((ch < 0x20 && ch != '\n' && ch != '\t') || ch == 0x7f) {
				ADD_FAILURE() << "a raw control byte " << (int)ch << " in the output";
				break;
			}
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileInput, testing::ValuesIn(hostile_cases),
			 [](const testing::TestParamInfo<hostile_case> &i) { return i.param.name; });
} // namespace

namespace {
// A run of the tool with its standard descriptors as set up is in the child,
// in a directory holding a chip's source and blob; its wait status.
int run_raw(const std::function<void()> &set_up, const std::vector<std::string> &args)
{
	static const std::string dir = [] {
		std::string d = scratch_dir() + "/raw";
		mkdir(d.c_str(), 0755);
		write_scratch("raw/chip.dts", chip_dts);
		std::vector<char> blob = compile_dts_text(chip_dts).data;
		write_scratch("raw/chip.dtb", std::string(blob.begin(), blob.end()));
		return d;
	}();
	std::vector<char *> argv;
	std::string tool = TOOL_BINARY;
	argv.push_back(tool.data());
	std::vector<std::string> copy = args;
	for (std::string &a : copy)
		argv.push_back(a.data());
	argv.push_back(nullptr);
	pid_t pid = fork();
	if (pid == 0) {
		if (chdir(dir.c_str()) != 0)
			_exit(126);
		set_up();
		execv(argv[0], argv.data());
		_exit(127);
	}
	int st = -1;
	waitpid(pid, &st, 0);
	return st;
}

void quiet(int fd)
{
	int null = open("/dev/null", O_RDWR);
	dup2(null, fd);
	close(null);
}

// Descriptors closed at start: one a child would otherwise inherit as its
// stdin, or the place a pipe to a child would take.
struct closed_case {
	const char *name;
	std::vector<int> closed;
	const char *input;
	int status;
};

void PrintTo(const closed_case &c, std::ostream *os)
{
	*os << c.name;
}

const closed_case closed_cases[] = {
	{ "stdin_source", { 0 }, "chip.dts", 0 },
	{ "stdin_blob", { 0 }, "chip.dtb", 0 },
	{ "stdin_and_stderr_source", { 0, 2 }, "chip.dts", 0 },
	// Output to a closed stdout fails as it would there, whatever the input.
	{ "stdout_source", { 1 }, "chip.dts", 2 },
	{ "stdout_blob", { 1 }, "chip.dtb", 2 },
};

class ClosedAtStart : public testing::TestWithParam<closed_case> {};

TEST_P(ClosedAtStart, IsHeldSoNoChildInheritsIt)
{
	const closed_case &c = GetParam();
	int st = run_raw(
		[&] {
			for (int fd = 0; fd <= 2; fd++)
				quiet(fd);
			for (int fd : c.closed)
				close(fd);
		},
		{ "parse", c.input, "--log-mask", "0" });
	ASSERT_TRUE(WIFEXITED(st)) << "ended by signal " << WTERMSIG(st);
	EXPECT_EQ(WEXITSTATUS(st), c.status);
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ClosedAtStart, testing::ValuesIn(closed_cases),
			 [](const testing::TestParamInfo<closed_case> &i) { return i.param.name; });

// A reader that has gone: the tool ends by SIGPIPE, as any Unix tool does,
// for a source (which ran cpp and dtc) as for a blob; one started with SIGPIPE
// ignored reports the failed write instead.
struct pipe_case {
	const char *input;
	bool ignored;
};

void PrintTo(const pipe_case &c, std::ostream *os)
{
	*os << c.input << (c.ignored ? ", SIGPIPE ignored" : "");
}

class ReaderGone : public testing::TestWithParam<pipe_case> {};

TEST_P(ReaderGone, EndsTheSameForEveryInput)
{
	const pipe_case &c = GetParam();
	int p[2];
	ASSERT_EQ(pipe(p), 0);
	close(p[0]);
	int st = run_raw(
		[&] {
			quiet(0);
			quiet(2);
			dup2(p[1], 1);
			signal(SIGPIPE, c.ignored ? SIG_IGN : SIG_DFL);
		},
		{ "parse", c.input, "--log-mask", "0" });
	close(p[1]);
	if (c.ignored) {
		ASSERT_TRUE(WIFEXITED(st)) << "ended by signal " << WTERMSIG(st);
		EXPECT_EQ(WEXITSTATUS(st), 2);
	} else {
		ASSERT_TRUE(WIFSIGNALED(st)) << "exit status " << WEXITSTATUS(st);
		EXPECT_EQ(WTERMSIG(st), SIGPIPE);
	}
}

INSTANTIATE_TEST_SUITE_P(Inputs, ReaderGone,
			 testing::Values(pipe_case{ "chip.dts", false }, pipe_case{ "chip.dtb", false },
					 pipe_case{ "chip.dts", true }, pipe_case{ "chip.dtb", true }),
			 [](const testing::TestParamInfo<pipe_case> &i) {
				 return std::string(i.param.input[7] == 's' ? "source" : "blob") +
					(i.param.ignored ? "_sigpipe_ignored" : "");
			 });

// cpp blocked on an include that is a FIFO: a terminating signal to the tool
// ends cpp's whole process group (cc1 with it) before the tool ends by it.
// The test holds the FIFO's other end: while cc1 lives, it is a reader there.
class SignalDuringCpp : public testing::TestWithParam<int> {};

TEST_P(SignalDuringCpp, EndsTheCompilersFirst)
{
	const int sig = GetParam();
	std::string dir = scratch_dir() + "/cpp_fifo_" + std::to_string(sig);
	mkdir(dir.c_str(), 0755);
	write_scratch("cpp_fifo_" + std::to_string(sig) + "/in.dts", std::string("#include \"fifo.h\"\n") + chip_dts);
	ASSERT_EQ(mkfifo((dir + "/fifo.h").c_str(), 0600), 0);
	pid_t pid = fork();
	if (pid == 0) {
		for (int fd = 0; fd <= 2; fd++)
			quiet(fd);
		if (chdir(dir.c_str()) == 0)
			execl(TOOL_BINARY, TOOL_BINARY, "parse", "in.dts", (char *)nullptr);
		_exit(127);
	}
	// Open for writing succeeds once cc1 has the FIFO open for reading.
	int fd = -1;
	auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (fd < 0 && std::chrono::steady_clock::now() < until) {
		fd = open((dir + "/fifo.h").c_str(), O_WRONLY | O_NONBLOCK);
		if (fd < 0)
			usleep(10000);
	}
	if (fd < 0) {
		kill(pid, SIGKILL);
		waitpid(pid, nullptr, 0);
		FAIL() << "cpp never opened the include";
	}
	kill(pid, sig);
	int st = 0;
	ASSERT_EQ(waitpid(pid, &st, 0), pid);
	EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == sig) << "status " << st;
	// No reader left: a write fails with EPIPE (SIGPIPE held off meanwhile).
	sigset_t pipe_only, old;
	sigemptyset(&pipe_only);
	sigaddset(&pipe_only, SIGPIPE);
	pthread_sigmask(SIG_BLOCK, &pipe_only, &old);
	bool reader_gone = false;
	until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	while (!reader_gone && std::chrono::steady_clock::now() < until) {
		reader_gone = write(fd, "", 1) < 0 && errno == EPIPE;
		if (!reader_gone)
			usleep(10000);
	}
	close(fd); // a cc1 left behind reads the end of its include, and exits
	struct timespec none = {};
	while (sigtimedwait(&pipe_only, nullptr, &none) > 0) {
	}
	pthread_sigmask(SIG_SETMASK, &old, nullptr);
	EXPECT_TRUE(reader_gone) << "cpp or cc1 still runs after the tool ended";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringCpp, testing::Values(SIGTERM, SIGINT, SIGHUP),
			 [](const testing::TestParamInfo<int> &i) { return std::string(sigabbrev_np(i.param)); });
} // namespace
