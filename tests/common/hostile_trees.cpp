// The hostile trees' writers.
#include "hostile_trees.h"

#include <stdexcept>

extern "C" {
#include <libfdt.h>
}

namespace {
void ok(int rc)
{
	if (rc != 0)
		throw std::runtime_error(std::string("libfdt: ") + fdt_strerror(rc));
}
} // namespace

tree_writer::tree_writer(size_t room) : buf(room)
{
	ok(fdt_create(buf.data(), (int)buf.size()));
	ok(fdt_finish_reservemap(buf.data()));
}

tree_writer &tree_writer::begin(const std::string &name)
{
	ok(fdt_begin_node(buf.data(), name.c_str()));
	return *this;
}

tree_writer &tree_writer::prop(const std::string &name, const std::string &value)
{
	ok(fdt_property(buf.data(), name.c_str(), value.data(), (int)value.size()));
	return *this;
}

tree_writer &tree_writer::end()
{
	ok(fdt_end_node(buf.data()));
	return *this;
}

tree_writer &tree_writer::chip(const std::string &name)
{
	return begin(name).prop("compatible", std::string("qv7042,adsp", 12)).end();
}

std::string tree_writer::finish()
{
	ok(fdt_finish(buf.data()));
	return std::string(buf.data(), fdt_totalsize(buf.data()));
}

const char chip_base_dts[] = "/dts-v1/;\n/ {\n\ti2c: i2c@1000 {\n\t\twlc@3b {\n"
			     "\t\t\tcompatible = \"qv7042,adsp\";\n\t\t};\n\t};\n};\n";

std::string local_fixup_overlay(const std::string &offset)
{
	return "/dts-v1/;\n/ {\n\tfragment@0 {\n\t\ttarget-path = \"/\";\n\t\t__overlay__ {\n"
	       "\t\t\tnode { x = <1>; };\n\t\t};\n\t};\n\t__local_fixups__ {\n\t\tfragment@0 {\n"
	       "\t\t\t__overlay__ { node { x = <" + offset + ">; }; };\n\t\t};\n\t};\n};\n";
}

std::string fixup_overlay(const std::string &entry)
{
	return "/dts-v1/;\n/ {\n\tfragment@0 {\n\t\ttarget = <0xffffffff>;\n"
	       "\t\t__overlay__ { x = <0xffffffff>; };\n\t};\n"
	       "\t__fixups__ { i2c = \"/fragment@0:target:0\", \"" + entry + "\"; };\n};\n";
}

std::string deep_overlay(int levels)
{
	tree_writer w;
	w.begin("").begin("fragment@0").prop("target-path", std::string("/", 2)).begin("__overlay__");
	for (int i = 0; i < levels; i++)
		w.begin("n");
	for (int i = 0; i < levels; i++)
		w.end();
	return w.end().end().end().finish();
}

std::vector<named_text> crafted_overlay_sources()
{
	return {
		{ "local_fixup_far_past", local_fixup_overlay("0xfffffffc") },
		{ "local_fixup_just_past", local_fixup_overlay("0x78") },
		{ "fixup_past", fixup_overlay("/fragment@0/__overlay__:x:4096") },
		{ "fixup_wraps", fixup_overlay("/fragment@0/__overlay__:x:4294967292") },
		{ "fixup_no_offset", fixup_overlay("/fragment@0/__overlay__:x") },
	};
}

std::vector<named_text> crafted_overlay_blobs()
{
	return { { "overlay_too_deep", deep_overlay(100) } };
}
