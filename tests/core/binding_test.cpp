// The binding against the module: its properties are the catalogue's, with the
// catalogue's kinds, lengths and defaults; and every default it documents is
// what a parse of an empty node leaves in the field (found by the tests' own
// layout table, not by the catalogue).
#include "support.h"

#include "qv7042_adsp/qv7042_props.h"
#include "tools/input/run_program.h"

#include <nlohmann/json.hpp>

#include <map>
#include <set>

namespace {
using json = nlohmann::json;

// Properties every node of this kind may carry, which the module does not read.
const std::set<std::string> node_properties = { "compatible", "reg", "interrupts" };

// The binding's properties by name: type, minItems, maxItems and default.
const json &binding()
{
	static const json props = [] {
		program_result r = run_program({ "python3", QV7042_BINDING_PROPS, QV7042_BINDING }, "");
		if (r.status != 0)
			throw std::runtime_error("binding_props.py failed: " + r.err);
		return json::parse(r.out);
	}();
	return props;
}

const char *binding_type(unsigned kind)
{
	switch (kind) {
	case QV7042_PROP_U32:
		return "uint32";
	case QV7042_PROP_U8_ARRAY:
		return "uint8-array";
	default:
		return "non-unique-string-array";
	}
}

TEST(Binding, HasEveryPropertyOfTheCatalogueWithItsKindLengthAndDefault)
{
	const json &b = binding();
	for (const qv7042_prop &p : qv7042_props) {
		SCOPED_TRACE(p.name);
		ASSERT_TRUE(b.contains(p.name)) << "the binding does not list " << p.name;
		const json &s = b[p.name];
		EXPECT_EQ(s["type"], binding_type(p.kind));
		if (p.kind == QV7042_PROP_U32) {
			EXPECT_EQ(s["default"], json(p.def)) << "default of " << p.name;
		} else {
			EXPECT_TRUE(s["default"].is_null()) << p.name << " has no default";
		}
		if (p.kind == QV7042_PROP_U8_ARRAY) {
			EXPECT_EQ(s["minItems"], json(p.size)) << "minItems of " << p.name;
			EXPECT_EQ(s["maxItems"], json(p.size)) << "maxItems of " << p.name;
		}
	}
}

TEST(Binding, ListsNothingTheModuleDoesNotRead)
{
	std::set<std::string> catalogue;
	for (const qv7042_prop &p : qv7042_props)
		catalogue.insert(p.name);
	for (const auto &[name, schema] : binding().items())
		EXPECT_TRUE(catalogue.count(name) || node_properties.count(name))
			<< "the binding lists " << name << ", which no step reads";
}

// The defaults as a user reads them in the binding, against the block.
TEST(Binding, DefaultsAreWhatANodeWithoutThePropertiesGives)
{
	chip_parse p = parse_chip("");
	ASSERT_EQ(p.r.rc, 0);
	std::map<std::string, const layout_row *> by_property;
	for (const layout_row &r : layout_rows())
		if (r.property)
			by_property[r.property] = &r;
	std::set<std::string> documented;
	for (const auto &[name, schema] : binding().items()) {
		if (schema["default"].is_null())
			continue;
		documented.insert(name);
		auto row = by_property.find(name);
		ASSERT_NE(row, by_property.end()) << name << " has a default but no row in the layout table";
		ASSERT_EQ(row->second->kind, layout_kind::word) << name;
		EXPECT_EQ(le32(p.r.block, row->second->offset), schema["default"].get<uint32_t>())
			<< name << " at offset " << row->second->offset << " ("
			<< field_at(row->second->offset) << ")";
	}
	for (const layout_row &w : word_layout_rows())
		EXPECT_TRUE(documented.count(w.property)) << "the binding gives no default for " << w.property;
}
} // namespace
