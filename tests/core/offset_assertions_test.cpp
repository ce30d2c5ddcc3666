// The block's header asserts the offset of every field of qv7042_adsp_config:
// those assertions hold the kernel build, with its own compiler and flags, to
// the wire layout, and a field declared without one would go unchecked there.
// Read from the header's text, held to the tests' layout table.
#include "support.h"

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace {
struct block_header {
	std::vector<std::string> fields;          // declared, in order
	std::map<std::string, size_t> asserted;   // field -> offset its assertion states
	std::vector<std::string> unread;          // declarations the reading did not understand
};

std::string without_comments(const std::string &text)
{
	static const std::regex comment(R"(/\*[\s\S]*?\*/|//[^\n]*)");
	return std::regex_replace(text, comment, " ");
}

const block_header &header()
{
	static const block_header h = [] {
		block_header out;
		std::ifstream in(QV7042_BLOCK_HEADER);
		std::stringstream ss;
		ss << in.rdbuf();
		const std::string text = without_comments(ss.str());

		static const std::regex body(R"(struct\s+qv7042_adsp_config\s*\{([^}]*)\};)");
		static const std::regex member(R"(^\s*(?:struct\s+)?\w+\s+(\w+)\s*(?:\[[^\]]*\])?\s*$)");
		std::smatch m;
		if (std::regex_search(text, m, body)) {
			std::stringstream decls(m[1].str());
			for (std::string d; std::getline(decls, d, ';');) {
				if (d.find_first_not_of(" \t\n") == std::string::npos)
					continue;
				std::smatch f;
				if (std::regex_match(d, f, member))
					out.fields.push_back(f[1]);
				else
					out.unread.push_back(d);
			}
		}
		static const std::regex assertion(
			R"(ASSERT_STRUCT_OFFSET\(\s*struct\s+qv7042_adsp_config\s*,\s*(\w+)\s*,\s*(\d+)\s*\))");
		for (std::sregex_iterator a(text.begin(), text.end(), assertion), end; a != end; ++a)
			out.asserted[(*a)[1]] = std::stoul((*a)[2]);
		return out;
	}();
	return h;
}

struct table_field {
	std::string name;
	size_t offset;
};

// The layout table's fields in block order, an array's entries as one field.
std::vector<table_field> table_fields()
{
	std::vector<table_field> out;
	for (const layout_row &r : layout_rows()) {
		std::string name = r.field;
		name = name.substr(0, name.find('['));
		if (r.kind != layout_kind::gap && (out.empty() || out.back().name != name))
			out.push_back({ name, r.offset });
	}
	return out;
}

// The reading of the header is what the assertion check stands on: it must
// find the very fields the layout table has, in the same order.
TEST(BlockHeader, DeclaresTheLayoutTablesFieldsInOrder)
{
	const block_header &h = header();
	EXPECT_TRUE(h.unread.empty()) << "a declaration of qv7042_adsp_config this test cannot read: "
				      << h.unread.front();
	std::vector<std::string> want;
	for (const table_field &f : table_fields())
		want.push_back(f.name);
	EXPECT_EQ(h.fields, want) << "the fields declared in " << QV7042_BLOCK_HEADER;
}

class FieldOffsetAssertion : public testing::TestWithParam<std::string> {};

TEST_P(FieldOffsetAssertion, IsInTheBlocksHeader)
{
	const std::string &field = GetParam();
	const table_field *row = nullptr;
	std::vector<table_field> table = table_fields();
	for (const table_field &f : table)
		if (f.name == field)
			row = &f;
	auto a = header().asserted.find(field);
	ASSERT_TRUE(a != header().asserted.end())
		<< QV7042_BLOCK_HEADER << " declares " << field << " without "
		<< "ASSERT_STRUCT_OFFSET(struct qv7042_adsp_config, " << field << ", "
		<< (row ? std::to_string(row->offset) : "<its offset>") << ");";
	ASSERT_TRUE(row) << "the layout table has no row for " << field << ", which the header asserts at "
			 << a->second;
	EXPECT_EQ(a->second, row->offset) << "the asserted offset of " << field;
}

INSTANTIATE_TEST_SUITE_P(Fields, FieldOffsetAssertion, testing::ValuesIn(header().fields),
			 [](const testing::TestParamInfo<std::string> &i) { return i.param; });
} // namespace
