// The tool's field table, which it builds from the module's catalogue, against
// the tests' own layout table: every field sits at the same offset with the
// same size and names the same property, so decode, diff and check show each
// property where the block holds it.
#include "support.h"

#include "tools/block/block_fields.h"

namespace {
const field_desc *tool_field_at(size_t off)
{
	for (const field_desc &f : block_fields())
		if (f.offset == off)
			return &f;
	return nullptr;
}

TEST(ToolFields, EveryLayoutRowIsAToolFieldWithItsProperty)
{
	for (const layout_row &r : layout_rows()) {
		SCOPED_TRACE(field_at(r.offset));
		if (r.kind == layout_kind::set) {
			// The sets are the entries of one record array, named by their sets.
			const block_leaf *leaf = nullptr;
			for (const block_leaf &l : block_leaves())
				if (l.offset == r.offset)
					leaf = &l;
			ASSERT_NE(leaf, nullptr);
			EXPECT_EQ(leaf->path, std::string(r.field) + ".index");
			EXPECT_EQ(leaf->label, r.property);
			continue;
		}
		const field_desc *f = tool_field_at(r.offset);
		ASSERT_NE(f, nullptr) << "no tool field at " << r.offset;
		EXPECT_EQ(f->name, std::string(r.field));
		EXPECT_EQ(f->size, r.size) << r.field;
		EXPECT_EQ(f->property ? std::string(f->property) : "", r.property ? r.property : "")
			<< r.field;
	}
	const field_desc &last = block_fields().back();
	EXPECT_EQ(last.offset + last.size, block_size);
}
} // namespace
