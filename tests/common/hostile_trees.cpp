// The hostile trees' writers.
#include "hostile_trees.h"

#include <cstdio>


extern "C" {
#include <libfdt.h>
}

namespace {
void word(std::string &out, uint32_t v)
{
	const char b[4] = { (char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v };
	out.append(b, 4);
}

void padded(std::string &out, const char *data, size_t n)
{
	out.append(data, n);
	out.append((4 - n % 4) % 4, '\0');
}
} // namespace

tree_writer::tree_writer() = default;

tree_writer &tree_writer::begin(const std::string &name)
{
	word(structure, FDT_BEGIN_NODE);
	padded(structure, name.c_str(), name.size() + 1);
	return *this;
}

tree_writer &tree_writer::prop(const std::string &name, const std::string &value)
{
	auto [it, added] = offsets.emplace(name, (uint32_t)names.size());
	if (added)
		names.append(name.c_str(), name.size() + 1);
	word(structure, FDT_PROP);
	word(structure, (uint32_t)value.size());
	word(structure, it->second);
	padded(structure, value.data(), value.size());
	return *this;
}

tree_writer &tree_writer::end()
{
	word(structure, FDT_END_NODE);
	return *this;
}

tree_writer &tree_writer::chip(const std::string &name)
{
	return begin(name).prop("compatible", std::string("qv7042,adsp", 12)).end();
}

std::string tree_writer::finish()
{
	word(structure, FDT_END);
	const uint32_t header = 40, rsvmap = 16;
	std::string blob;
	for (uint32_t v : { (uint32_t)FDT_MAGIC, header + rsvmap + (uint32_t)(structure.size() + names.size()),
			    header + rsvmap, header + rsvmap + (uint32_t)structure.size(), header, 17u, 16u, 0u,
			    (uint32_t)names.size(), (uint32_t)structure.size() })
		word(blob, v);
	blob.append(rsvmap, '\0');
	return blob + structure + names;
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

std::string deep_tree(int levels)
{
	tree_writer w;
	w.begin("");
	for (int i = 0; i < levels; i++)
		w.begin("n");
	w.chip();
	for (int i = 0; i < levels; i++)
		w.end();
	return w.end().finish();
}

std::string flat_chips(int n)
{
	tree_writer w;
	w.begin("");
	for (int i = 0; i < n; i++)
		w.chip("wlc@" + std::to_string(i));
	return w.end().finish();
}

std::string chip_chain(int n)
{
	tree_writer w;
	w.begin("");
	for (int i = 0; i < n; i++)
		w.begin("n").prop("compatible", std::string("qv7042,adsp", 12));
	for (int i = 0; i < n; i++)
		w.end();
	return w.end().finish();
}

std::string many_properties(int n)
{
	tree_writer w;
	w.begin("").begin("wlc@3b").prop("compatible", std::string("qv7042,adsp", 12));
	char name[16];
	for (int i = 0; i < n; i++) {
		snprintf(name, sizeof(name), "p%05d", i);
		w.prop(name, std::string("\0\0\0\1", 4));
	}
	return w.end().end().finish();
}

std::string long_names(size_t n)
{
	tree_writer w;
	w.begin("").begin(std::string(n, 'n')).begin("wlc@3b").prop("compatible", std::string("qv7042,adsp", 12));
	w.prop(std::string(n, 'p'), std::string("\0\0\0\1", 4));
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
