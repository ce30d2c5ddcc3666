// The bash completion generated from --help, sourced in bash and run on a
// command line: what it offers (COMPREPLY), and whether it asked bash to treat
// the words as file names (compopt -o filenames: a slash after a directory),
// in a directory that holds files and directories named like the words of
// the lists (bin/, diffs/), so a list word that turned into a name shows.
#include "tool_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {
// bash runs the completion as it would on Tab: COMP_WORDS and COMP_CWORD set,
// the function that `complete` registered for qv7042-dts called. compopt
// works only inside a completion bash itself started, so here a function of
// that name records the options asked for.
const char driver[] = R"(
compopt() { printf 'compopt %s\n' "$*"; }
source "$1" || exit 3
cd "$2" || exit 3
shift 2
spec=$(complete -p qv7042-dts) || exit 3
printf 'spec %s\n' "$spec"
fn=${spec#*-F }
fn=${fn%% *}
COMP_WORDS=("$@")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE="$*"
COMP_POINT=${#COMP_LINE}
"$fn" qv7042-dts "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf 'reply %s\n' "${COMPREPLY[@]}"
)";

struct completion_case {
	const char *name;
	std::vector<std::string> words; // after qv7042-dts; the last is the one completed
	std::set<std::string> reply;
	bool as_file_names; // compopt -o filenames asked for
};

void PrintTo(const completion_case &c, std::ostream *os)
{
	*os << c.name;
}

const completion_case cases[] = {
	{ "subcommand_beside_a_directory_of_its_name", { "d" }, { "decode", "diff" }, false },
	{ "every_subcommand", { "" }, { "check", "decode", "diff", "node", "parse", "report" }, false },
	{ "format_word_beside_a_directory_of_its_name", { "parse", "board.dts", "--format", "b" }, { "bin" },
	  false },
	{ "format_words_of_decode", { "decode", "block.bin", "--format", "" }, { "json", "text" }, false },
	{ "option_names", { "parse", "board.dts", "--f" }, { "--format" }, false },
	{ "include_directories_only", { "check", "-I", "" }, { "bin", "diffs", "include" }, true },
	{ "include_directory_by_prefix", { "node", "--include", "in" }, { "include" }, true },
	{ "input_file", { "parse", "bo" }, { "board.dtb", "board.dts" }, true },
	{ "output_file", { "parse", "board.dts", "-o", "b" }, { "bin", "block.bin", "board.dtb", "board.dts" },
	  true },
	{ "overlay_file", { "diff", "a.bin", "board.dts", "--overlay-b", "c" }, { "charger.dtbo" }, true },
	{ "node_takes_no_file", { "parse", "board.dts", "--node", "" }, {}, false },
	{ "report_options", { "report", "board.dts", "--a" }, { "--against" }, false },
	{ "report_against_file", { "report", "board.dts", "--against", "b" },
	  { "bin", "block.bin", "board.dtb", "board.dts" }, true },
	{ "log_mask_takes_no_file", { "parse", "board.dts", "--log-mask", "" }, {}, false },
};

const std::string &word_dir()
{
	static const std::string dir = [] {
		std::string w = scratch_dir() + "/completion";
		for (const char *d : { "bin", "diffs", "include" })
			std::filesystem::create_directories(w + "/" + d);
		for (const char *f : { "board.dts", "board.dtb", "block.bin", "charger.dtbo" })
			std::ofstream(w + "/" + f) << "";
		return w;
	}();
	return dir;
}

class Completion : public testing::TestWithParam<completion_case> {};

TEST_P(Completion, OffersTheWordsAndNamesOnlyFiles)
{
	const completion_case &c = GetParam();
	std::vector<std::string> args = { "bash", "-c", driver, "bash", TOOL_COMPLETION, word_dir(), "qv7042-dts" };
	args.insert(args.end(), c.words.begin(), c.words.end());
	program_result r = run_program(args, "");
	ASSERT_EQ(r.status, 0) << r.err;

	std::set<std::string> reply;
	std::vector<std::string> compopt;
	std::string spec;
	std::istringstream in(r.out);
	for (std::string line; std::getline(in, line);) {
		if (line.rfind("reply ", 0) == 0)
			reply.insert(line.substr(6));
		else if (line.rfind("compopt ", 0) == 0)
			compopt.push_back(line.substr(8));
		else if (line.rfind("spec ", 0) == 0)
			spec = line.substr(5);
	}
	reply.erase(""); // no words: printf prints its format once, with an empty word
	EXPECT_EQ(reply, c.reply);
	const std::vector<std::string> names = { "-o filenames" };
	EXPECT_EQ(compopt, c.as_file_names ? names : std::vector<std::string>{});
	// Names are asked for case by case; the registration treats no word as one.
	EXPECT_EQ(spec.find("-o filenames"), std::string::npos) << spec;
	EXPECT_NE(spec.find(" -F "), std::string::npos) << spec;
}

INSTANTIATE_TEST_SUITE_P(Words, Completion, testing::ValuesIn(cases),
			 [](const testing::TestParamInfo<completion_case> &i) { return i.param.name; });
} // namespace
