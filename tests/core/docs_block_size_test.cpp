// Where the documents give the block's size as a figure (the one line that
// tells a reader how big it is, and the samples of the module's and the tool's
// output), it is the header's QV7042_ADSP_CONFIG_SIZE: a block that grows
// names here every line still stating the old figure.
#include "support.h"

#include "qv7042_adsp/qv7042_adsp.h"

#include <fstream>
#include <regex>

namespace {
// The ways a document states the size: prose, the size log line, decode's
// heading and the in-kernel caller's end line the harness quotes.
const std::regex size_figure(R"((\d+)-byte (?:ADSP )?(?:parameter )?block)"
			     R"(|qv7042_adsp_parse_dts size (\d+))"
			     R"(|qv7042_adsp_config, (\d+) bytes)"
			     R"(|rc=0 size=(\d+) allocs=)");

struct stated_size {
	int line;
	unsigned long size;
};

std::vector<stated_size> sizes_stated(const std::string &path)
{
	std::ifstream in(path);
	if (!in)
		throw std::runtime_error("cannot read " + path);
	std::vector<stated_size> out;
	int n = 0;
	for (std::string line; std::getline(in, line);) {
		n++;
		for (std::sregex_iterator m(line.begin(), line.end(), size_figure), end; m != end; ++m)
			for (size_t g = 1; g < m->size(); g++)
				if ((*m)[g].matched)
					out.push_back({ n, std::stoul((*m)[g]) });
	}
	return out;
}

// Each document that gives the figure; every one of them gives it at least once.
const char *const documents[] = {
	"README.md",
	"docs/tool.md",
	"docs/kernel.md",
	"docs/bindings/qv7042,adsp.yaml",
	"packaging/description",
};

class DocumentedBlockSize : public testing::TestWithParam<const char *> {};

TEST_P(DocumentedBlockSize, IsTheHeadersSize)
{
	const std::string path = std::string(QV7042_SOURCE_DIR "/") + GetParam();
	std::vector<stated_size> stated = sizes_stated(path);
	EXPECT_FALSE(stated.empty()) << GetParam() << " no longer states the block's size";
	for (const stated_size &s : stated)
		EXPECT_EQ(s.size, (unsigned long)QV7042_ADSP_CONFIG_SIZE)
			<< GetParam() << ":" << s.line << " states a block of " << s.size << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Docs, DocumentedBlockSize, testing::ValuesIn(documents),
			 [](const testing::TestParamInfo<const char *> &i) {
				 std::string name = i.param;
				 for (char &c : name)
					 if (!isalnum((unsigned char)c))
						 c = '_';
				 return name;
			 });
} // namespace
