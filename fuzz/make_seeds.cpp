// Seed corpora from the test fixtures: each .dts that compiles becomes a .dtb seed
// for the input target, and each of its nodes that holds a property the parse
// reads becomes a seed for the structure-aware target and, parsed, a block seed
// for the block-file target; the trees, packed into a DT table (zlib), a
// vendor boot image and trees laid end to end, seed the image target.
// Fixtures that do not compile (the deliberately broken ones) are skipped.
//
// make_seeds SOURCE_ROOT DTB_DIR PROPS_DIR BLOCK_DIR IMAGE_DIR FIXTURE...
#include "hostile_trees.h"
#include "image_writer.h"
#include "prop_script.h"
#include "trees.h"

#include "../tools/input/dt_input.h"
#include "../tools/input/dt_util.h"
#include "../tools/parse_run.h"
#include "../tools/tool_error.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

extern "C" {
#include <libfdt.h>
}

namespace {
bool write_file(const std::string &path, const void *data, size_t size)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(static_cast<const char *>(data), (std::streamsize)size);
	return bool(out);
}

std::string seed_name(const std::string &root, std::string path)
{
	if (path.compare(0, root.size(), root) == 0)
		path.erase(0, root.size());
	while (!path.empty() && path[0] == '/')
		path.erase(0, 1);
	for (char &c : path)
		if (c == '/')
			c = '_';
	return path;
}

bool is_read_by_parse(const char *name)
{
	for (size_t i = 0; i < fuzz_known_name_count; i++)
		if (strcmp(name, fuzz_known_name(i)) == 0)
			return true;
	return false;
}

std::vector<fuzz_prop> node_props(const void *fdt, int node, bool *relevant)
{
	std::vector<fuzz_prop> props;
	for (const host_fdt_property &p : host_fdt_list_properties(fdt, node)) {
		*relevant = *relevant || is_read_by_parse(p.name);
		props.push_back({ p.name, std::string(reinterpret_cast<const char *>(p.value), (size_t)p.len) });
	}
	return props;
}
} // namespace

int main(int argc, char **argv)
{
	// make_seeds --shapes DIR: the shape target's seeds, a few bytes each.
	if (argc == 3 && strcmp(argv[1], "--shapes") == 0) {
		// depth (2 bytes), siblings (2), properties, name length / 8, chip every, by a missing path
		const unsigned char shapes[][8] = {
			{ 0xa0, 0x86, 0, 0, 0, 0, 1, 0 },   // 34,464 levels, each with the compatible
			{ 1, 0, 0x40, 0x9c, 0, 0, 1, 0 },   // 40,000 siblings with the compatible
			{ 2, 0, 0, 0, 0xff, 1, 0, 0 },      // 255 properties
			{ 0xa0, 0x0f, 0, 0, 0, 0, 0, 1 },   // 4,000 deep, a path not there
			{ 3, 0, 2, 0, 1, 0xff, 3, 0 },      // names of 2,040 bytes
			{ 0x10, 0, 0x10, 0, 4, 2, 7, 1 },   // 16 by 16, a chip every seventh, a path not there
		};
		for (size_t i = 0; i < sizeof(shapes) / sizeof(shapes[0]); i++)
			if (!write_file(std::string(argv[2]) + "/shape_" + std::to_string(i), shapes[i], sizeof(shapes[i]))) {
				fprintf(stderr, "make_seeds: cannot write into %s\n", argv[2]);
				return 1;
			}
		return 0;
	}
	if (argc < 6) {
		fprintf(stderr, "usage: make_seeds SOURCE_ROOT DTB_DIR PROPS_DIR BLOCK_DIR IMAGE_DIR FIXTURE...\n");
		return 2;
	}
	std::string root = argv[1], dtb_dir = argv[2], props_dir = argv[3], block_dir = argv[4],
		    image_dir = argv[5];
	int dtbs = 0, nodes = 0, skipped = 0;

	// Overlays crafted against libfdt's overlay code, for the input target.
	std::vector<named_text> crafted = crafted_overlay_blobs();
	for (const named_text &source : crafted_overlay_sources()) {
		std::vector<char> blob = compile_dts_text(source.text).data;
		crafted.push_back({ source.name, std::string(blob.begin(), blob.end()) });
	}
	for (const named_text &c : crafted) {
		if (!write_file(dtb_dir + "/crafted_" + c.name + ".dtb", c.text.data(), c.text.size())) {
			fprintf(stderr, "make_seeds: cannot write into %s\n", dtb_dir.c_str());
			return 1;
		}
		dtbs++;
	}

	for (int i = 6; i < argc; i++) {
		std::string name = seed_name(root, argv[i]);
		dt_blob blob;
		try {
			blob = dt_load(argv[i]);
		} catch (const tool_error &) {
			skipped++;
			continue;
		}
		const void *fdt = blob.data.data();
		if (!write_file(dtb_dir + "/" + name + ".dtb", fdt, blob.data.size())) {
			fprintf(stderr, "make_seeds: cannot write into %s\n", dtb_dir.c_str());
			return 1;
		}
		dtbs++;
		std::string tree(blob.data.begin(), blob.data.end());
		vendor_boot_parts vb;
		vb.dtb = tree + tree;
		const std::string images[] = { dt_table_image({ { tree, 1, 0, packing::zlib }, { tree, 2 } }, 1, 2048, 4),
					       vendor_boot_image(vb), tree + tree };
		for (size_t k = 0; k < 3; k++) {
			const std::string &img = images[k];
			if (!write_file(image_dir + "/" + name + "." + std::to_string(k) + ".img", img.data(), img.size())) {
				fprintf(stderr, "make_seeds: cannot write into %s\n", image_dir.c_str());
				return 1;
			}
		}
		for (int node = fdt_next_node(fdt, -1, nullptr); node >= 0;
		     node = fdt_next_node(fdt, node, nullptr)) {
			bool relevant = false;
			std::vector<fuzz_prop> props = node_props(fdt, node, &relevant);
			if (!relevant)
				continue;
			std::string seed = encode_props(props);
			std::string at = name + "@" + std::to_string(node);
			parse_result r = parse_node(blob, node, 0);
			if (!write_file(props_dir + "/" + at, seed.data(), seed.size()) ||
			    (r.rc == 0 && !write_file(block_dir + "/" + at, r.block.data(), r.block.size()))) {
				fprintf(stderr, "make_seeds: cannot write the seeds of %s\n", at.c_str());
				return 1;
			}
			nodes++;
		}
	}
	printf("make_seeds: %d trees, %d nodes (%d fixtures do not compile)\n", dtbs, nodes, skipped);
	return 0;
}
