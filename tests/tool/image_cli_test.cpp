// The tool on the images a device flashes: each image's block is the block of
// the plain tree it holds (or of fdtoverlay's result for base plus overlay);
// boot images from Debian's mkbootimg, DT tables and vendor boot images from
// the tests' writer (cross-checked with unpack_bootimg); the choice of entry,
// node --entries, and bad images refused in one line.
#include "image_writer.h"
#include "tool_support.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace {
// A file that cannot be opened reads as an empty string, without an exception. Callers that depend
// on a program's output therefore check its exit status first, or compare the result with bytes
// that are not empty.
std::string read_bytes(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The blob comes back as a std::string so that the cases can join trees with +, as concatenated
// and appended dtbs need, and hand them to the image writers.
std::string dtb_of(const std::string &dts_path)
{
	dt_blob b = dt_load(dts_path);
	return std::string(b.data.begin(), b.data.end());
}

// The trees: the base fixture's chip, the same with one value changed (so a
// wrong entry shows in the block), a board with no chip, and two overlays
// that add the chip to that board with different values.
const char no_chip_dts[] = "/dts-v1/;\n/ {\n\tmodel = \"no chip\";\n\tcompatible = \"example,nochip\";\n"
			   "\t#address-cells = <1>;\n\t#size-cells = <1>;\n"
			   "\ti2c@1000 {\n\t\treg = <0x1000 0x100>;\n\t\t#address-cells = <1>;\n"
			   "\t\t#size-cells = <0>;\n\t};\n};\n";

// The target is written as a path, &{/i2c@1000}, so the overlay applies to no_chip_dts although
// that source has no labels. The gpio argument is the one value that differs between two overlays
// made here, which is how a block shows which of them was applied.
std::string overlay_dts(int gpio)
{
	return "/dts-v1/;\n/plugin/;\n&{/i2c@1000} {\n\twlc@3b {\n\t\tcompatible = \"qv7042,adsp\";\n"
	       "\t\treg = <0x3b>;\n\t\tgpio_en = <" +
	       std::to_string(gpio) + ">;\n\t};\n};\n";
}

struct trees {
	std::string chip_a, chip_b, no_chip, overlay_a, overlay_b;
};

// The trees are compiled at the first call and shared by the whole run. The case tables reach them
// only through lambdas, so that first call comes from a running test and not from the set-up of
// the tables. Callers that want to damage a tree must copy it, since the reference is const.
const trees &t()
{
	static const trees v = [] {
		trees x;
		x.chip_a = dtb_of(fixture("base.dts"));
		x.chip_b = dtb_of(base_with("image_chip_b", "gpio_en = <259>;"));
		x.no_chip = dtb_of(write_scratch("image_no_chip.dts", no_chip_dts));
		x.overlay_a = dtb_of(write_scratch("image_overlay_a.dts", overlay_dts(11)));
		x.overlay_b = dtb_of(write_scratch("image_overlay_b.dts", overlay_dts(22)));
		return x;
	}();
	return v;
}

// fdtoverlay's result for base plus one overlay.
std::string fdtoverlay(const std::string &base, const std::string &overlay)
{
	// Each call writes to the same three scratch names, so the result has to be read back before
	// the next call replaces it. The status check below matters for the same reason: an output
	// left by an earlier call could otherwise be returned as the result of a failed one.
	std::string b = write_scratch("fdtoverlay_base.dtb", base), o = write_scratch("fdtoverlay_ovl.dtbo", overlay);
	std::string out = scratch_dir() + "/fdtoverlay_out.dtb";
	program_result r = run_program({ "fdtoverlay", "-i", b, "-o", out, o }, "");
	if (r.status != 0)
		throw std::runtime_error("fdtoverlay: " + r.err);
	return read_bytes(out);
}

// Debian's mkbootimg, with the one fix it needs under Python 3: its page
// count divides with / where // is meant (a float offset in v1 and v2).
const std::string &mkbootimg()
{
	static const std::string path = [] {
		std::string s = read_bytes("/usr/bin/mkbootimg");
		// Only the first three characters of a match are replaced, so ") / page_size" becomes ")
		// // page_size". The new text no longer matches the pattern, and the search goes on behind
		// it. The patched script is written to the scratch folder once and the installed one stays
		// as it is.
		for (size_t at = 0; (at = s.find(") / page_size", at)) != std::string::npos; at += 3)
			s.replace(at, 3, ") //");
		return write_scratch("mkbootimg", s);
	}();
	return path;
}

// Numbers the scratch names of mkbootimg_image and unpacked_dtb alike, so that no run finds files
// of an earlier one. Only uniqueness counts, not the values: unpacked_dtb takes two numbers a
// call, one for its folder and one for its image.
int mkbootimg_runs = 0;

// An image from mkbootimg; args name files in the scratch folder, written
// from files first.
std::string mkbootimg_image(const std::map<std::string, std::string> &files, std::vector<std::string> args,
			    const char *output_flag = "-o")
{
	std::string dir = scratch_dir() + "/mkbootimg" + std::to_string(mkbootimg_runs++);
	std::filesystem::create_directory(dir);
	// An argument is turned into a path only when it equals a file's name as a whole: "kernel"
	// becomes dir/kernel while "--kernel" stays. A file must therefore not be named like another
	// option's value, such as "4096", or that value would be rewritten too.
	for (const auto &[name, bytes] : files) {
		// The stream is a temporary, closed at the end of this statement, so the bytes are on disk
		// before mkbootimg runs.
		std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
		for (std::string &a : args)
			if (a == name)
				a = dir + "/" + name;
	}
	std::string out = dir + "/out.img";
	args.insert(args.begin(), { "python3", mkbootimg() });
	// Boot images are written with -o, vendor boot images with --vendor_boot. The flag goes last
	// together with its path, after the names in args have been replaced.
	args.insert(args.end(), { output_flag, out });
	program_result r = run_program(args, "");
	if (r.status != 0)
		throw std::runtime_error("mkbootimg: " + r.err);
	return read_bytes(out);
}

// What Debian's unpack_bootimg takes out of an image as its dtb.
std::string unpacked_dtb(const std::string &image)
{
	// The folder is only named here, and unpack_bootimg makes it. If it put no dtb there,
	// read_bytes gives an empty string and the comparison in the calling test fails.
	std::string dir = scratch_dir() + "/unpack" + std::to_string(mkbootimg_runs++);
	std::string img = write_scratch("unpack" + std::to_string(mkbootimg_runs++) + ".img", image);
	program_result r = run_program({ "unpack_bootimg", "--boot_img", img, "--out", dir }, "");
	if (r.status != 0)
		throw std::runtime_error("unpack_bootimg: " + r.err);
	return read_bytes(dir + "/dtb");
}

std::string gzip_kernel()
{
	// The cases with appended trees put them directly behind this gzip stream, at whatever offset
	// its length gives. The tool cannot count on a fixed or aligned place for the first tree.
	return packed(std::string(20000, 'K'), packing::gzip);
}

// One image, the arguments that read it, and the plain tree whose block it
// must give (with the same command).
struct image_case {
	// Becomes part of the gtest name through the generator given to INSTANTIATE_TEST_SUITE_P, so
	// it must be unique in the table and hold only letters, digits and underscores.
	const char *name;
	// A function and not a value, so that compiling trees and running mkbootimg wait until the
	// test asks. Done while the table is initialised, that work would run before main, where an
	// exception ends the whole program instead of failing one case.
	std::function<std::map<std::string, std::string>()> files; // "image" and any other file
	std::vector<std::string> args;                              // after "parse"
	std::function<std::string()> plain;                         // the tree it holds
};

// Each item gives tree, id, rev and packing. Index 0 is overlay_a with id 0x20, index 1 is
// overlay_b with id 0x21, so an index can never be mistaken for an id. The packings differ so that
// both zlib and gzip entries are read. Tests that name an entry rely on this order.
std::vector<dt_table_item> two_overlays()
{
	return { { t().overlay_a, 0x20, 1, packing::zlib }, { t().overlay_b, 0x21, 1, packing::gzip } };
}

// Sets just the version and the dtb section; the other parts keep the defaults of
// vendor_boot_parts. The dtb may be several trees joined end to end, which the tool then counts as
// entries 0, 1 and so on.
vendor_boot_parts vendor(uint32_t version, std::string dtb)
{
	vendor_boot_parts p;
	p.version = version;
	p.dtb = std::move(dtb);
	return p;
}

// Where an image holds several trees, args and plain must agree on which one is read. Without
// --entry the tool takes the one that holds the chip, so those cases pair a chip tree with
// no_chip; where two trees hold the chip, --entry is needed. The chip_a and chip_b trees differ in
// one value, so picking the wrong one changes the block.
const image_case image_cases[] = {
	{ "dtb_img_v0_the_one_with_the_chip",
	  [] { return std::map<std::string, std::string>{ { "image", dt_table_image({ { t().no_chip, 1 }, { t().chip_b, 2 } }, 0) } }; },
	  { "image" }, [] { return t().chip_b; } },
	{ "dtb_img_v1_entry_named",
	  [] {
		  // Both entries hold the chip, so without --entry 1 this image would be refused like
		  // several_hold_the_chip below. The index picks the second item, chip_b, packed with zlib
		  // behind a gzip one.
		  return std::map<std::string, std::string>{
			  { "image", dt_table_image({ { t().chip_a, 1, 0, packing::gzip }, { t().chip_b, 2, 0, packing::zlib } }, 1) } };
	  },
	  { "image", "--entry", "1" }, [] { return t().chip_b; } },
	{ "dtb_img_unaligned",
	  [] { return std::map<std::string, std::string>{ { "image", dt_table_image({ { t().chip_a, 1, 0, packing::zlib } }, 1, 4096, 1) } }; },
	  { "image" }, [] { return t().chip_a; } },
	{ "concatenated_dtbs",
	  [] { return std::map<std::string, std::string>{ { "image", t().no_chip + t().chip_b } }; },
	  { "image" }, [] { return t().chip_b; } },
	{ "concatenated_dtbs_entry_0",
	  [] { return std::map<std::string, std::string>{ { "image", t().chip_a + t().chip_b } }; },
	  { "image", "--entry", "0" }, [] { return t().chip_a; } },
	{ "dtbo_img_by_id",
	  [] {
		  // The base has no chip, so the node in the result can only come from the overlay. The id
		  // 0x21 belongs to the second item alone, which makes overlay_b, with gpio_en 22, the
		  // expected one.
		  return std::map<std::string, std::string>{ { "image", t().no_chip },
							     { "dtbo.img", dt_table_image(two_overlays(), 1) } };
	  },
	  { "image", "--overlay", "dtbo.img", "--overlay-entry", "id=0x21" },
	  [] { return fdtoverlay(t().no_chip, t().overlay_b); } },
	{ "dtbo_img_by_id_and_rev_v0",
	  [] {
		  // Both entries share id 5, and only the rev tells them apart: rev=1 leaves overlay_a.
		  // With the id alone the choice would be refused, as overlay_id_matches_two shows.
		  return std::map<std::string, std::string>{
			  { "image", t().no_chip },
			  { "dtbo.img", dt_table_image({ { t().overlay_a, 5, 1 }, { t().overlay_b, 5, 2 } }, 0) } };
	  },
	  { "image", "--overlay", "dtbo.img", "--overlay-entry", "id=5,rev=1" },
	  [] { return fdtoverlay(t().no_chip, t().overlay_a); } },
	{ "dtbo_img_by_index",
	  [] {
		  // A bare number is an index and not an id: 0 means the first item, whose id is 0x20.
		  return std::map<std::string, std::string>{ { "image", t().no_chip },
							     { "dtbo.img", dt_table_image(two_overlays(), 1) } };
	  },
	  { "image", "--overlay", "dtbo.img", "--overlay-entry", "0" },
	  [] { return fdtoverlay(t().no_chip, t().overlay_a); } },
	{ "vendor_boot_v3",
	  [] { return std::map<std::string, std::string>{ { "image", vendor_boot_image(vendor(3, t().no_chip + t().chip_b)) } }; },
	  { "image" }, [] { return t().chip_b; } },
	{ "vendor_boot_v4_with_dtbo",
	  [] {
		  // Here the id is written in decimal: 32 is 0x20, the id of overlay_a. The case before by
		  // id uses the 0x form, so both spellings are covered.
		  return std::map<std::string, std::string>{ { "image", vendor_boot_image(vendor(4, t().no_chip)) },
							     { "dtbo.img", dt_table_image(two_overlays(), 1) } };
	  },
	  { "image", "--overlay", "dtbo.img", "--overlay-entry", "id=32" },
	  [] { return fdtoverlay(t().no_chip, t().overlay_a); } },
	// The base entry is the one the overlay gives the chip: a tree the overlay
	// cannot apply to (no /i2c@1000) does not count.
	{ "vendor_boot_v4_base_chosen_through_the_overlay",
	  [] {
		  // The tree that cannot take the overlay comes first, so simply using entry 0, or giving
		  // up at the first overlay that fails to apply, would not give the expected block.
		  std::string other = dtb_of(write_scratch("image_other.dts", "/dts-v1/;\n/ { model = \"other\"; };\n"));
		  return std::map<std::string, std::string>{ { "image", vendor_boot_image(vendor(4, other + t().no_chip)) },
							     { "dtbo.img", dt_table_image(two_overlays(), 1) } };
	  },
	  { "image", "--overlay", "dtbo.img", "--overlay-entry", "1" },
	  [] { return fdtoverlay(t().no_chip, t().overlay_b); } },
	{ "partition_longer_than_its_image",
	  [] {
		  // One mebibyte of 0xff bytes follows the image, as in a partition larger than what was
		  // written to it. The tool has to go by the sizes in the header: the tail must neither
		  // count as another entry nor make the image an error.
		  return std::map<std::string, std::string>{
			  { "image", vendor_boot_image(vendor(4, t().chip_a)) + std::string(1 << 20, '\xff') } };
	  },
	  { "image" }, [] { return t().chip_a; } },
	{ "boot_v0_mkbootimg_appended",
	  [] {
		  // Two trees follow the compressed kernel and the second holds the chip, so the search
		  // must not end at the first tree it meets.
		  return std::map<std::string, std::string>{ { "image", mkbootimg_image({ { "kernel", gzip_kernel() + t().no_chip + t().chip_a } },
										       { "--kernel", "kernel", "--header_version", "0" }) } };
	  },
	  { "image" }, [] { return t().chip_a; } },
	{ "boot_v1_mkbootimg_with_recovery_dtbo",
	  [] {
		  // The recovery dtbo is a DT table whose overlays carry a chip node as well, but the tree
		  // wanted is the one behind the kernel. A reader that took the table for the image's dtb
		  // would fail here. The page size also differs from that of the other mkbootimg cases,
		  // which leave it at the default.
		  return std::map<std::string, std::string>{
			  { "image", mkbootimg_image({ { "kernel", gzip_kernel() + t().chip_b }, { "ramdisk", "a ramdisk" },
						       { "dtbo", dt_table_image(two_overlays(), 1) } },
						     { "--kernel", "kernel", "--ramdisk", "ramdisk", "--recovery_dtbo", "dtbo",
						       "--header_version", "1", "--pagesize", "4096" }) } };
	  },
	  { "image" }, [] { return t().chip_b; } },
	{ "boot_v2_mkbootimg_dtb",
	  [] {
		  // Header version 2 has a dtb section of its own, and nothing is appended to the kernel.
		  // The section holds two trees with the chip, so --entry 1 counts inside it and gives
		  // chip_b.
		  return std::map<std::string, std::string>{
			  { "image", mkbootimg_image({ { "kernel", gzip_kernel() }, { "ramdisk", "r" }, { "dtb", t().chip_a + t().chip_b } },
						     { "--kernel", "kernel", "--ramdisk", "ramdisk", "--dtb", "dtb",
						       "--header_version", "2" }) } };
	  },
	  { "image", "--entry", "1" }, [] { return t().chip_b; } },
	{ "vendor_boot_v3_mkbootimg",
	  [] {
		  // The page size is left at mkbootimg's default, so the header takes two pages and the
		  // sections start later than one page in. ImageWriter sets 4096 for the same kind of
		  // image because unpack_bootimg cannot read this one; the tool has to.
		  return std::map<std::string, std::string>{
			  { "image", mkbootimg_image({ { "vramdisk", "vendor ramdisk" }, { "dtb", t().chip_b } },
						     { "--vendor_ramdisk", "vramdisk", "--dtb", "dtb", "--header_version", "3" },
						     "--vendor_boot") } };
	  },
	  { "image" }, [] { return t().chip_b; } },
};

// check names the input at the start of each finding's line; the rest must match.
std::string without_names(const std::string &text)
{
	std::string out;
	for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
		std::string line = text.substr(at, nl - at);
		// The line is kept from the colon before the node path, so "image: /wlc: text" and
		// "plain.dtb: /wlc: text" both become ": /wlc: text". A line without that mark is kept
		// whole.
		size_t path = line.find(": /");
		out += (path == std::string::npos ? line : line.substr(path)) + "\n";
	}
	return out;
}

tool_result run_with(const std::map<std::string, std::string> &files, std::vector<std::string> args)
{
	tool_call c;
	c.args = std::move(args);
	c.files = files;
	return run_tool(c);
}

class ImageInput : public testing::TestWithParam<image_case> {};

// parse, check and node give for the image exactly what they give for the
// plain tree; diff finds the two equal.
TEST_P(ImageInput, GivesWhatItsPlainTreeGives)
{
	const image_case &c = GetParam();
	std::map<std::string, std::string> files = c.files();
	// The plain tree lies beside the case's own files, because diff below needs both in one run.
	// No case may use the name plain.dtb for a file of its own.
	files["plain.dtb"] = c.plain();
	for (const char *command : { "parse", "check", "node" }) {
		SCOPED_TRACE(command);
		std::vector<std::string> args = c.args;
		args.insert(args.begin(), command);
		// Only parse is given a format. node refuses --format without --entries, which
		// FormatGoesWithEntries checks, and check is compared by its text.
		if (std::string(command) == "parse")
			args.insert(args.end(), { "--format", "bin" });
		tool_result image = run_with(files, args);
		std::vector<std::string> plain_args = { command, "plain.dtb" };
		if (std::string(command) == "parse")
			plain_args.insert(plain_args.end(), { "--format", "bin" });
		tool_result plain = run_with(files, plain_args);
		// The plain run is the yardstick, so an error there ends the test: two runs that fail
		// alike would otherwise pass as equal. The exit status is compared and not required to be
		// 0, since check exits with 1 when it has findings to report.
		ASSERT_EQ(plain.err.find("error"), std::string::npos) << plain.err;
		EXPECT_EQ(image.err.find("error"), std::string::npos) << image.err;
		EXPECT_EQ(image.status, plain.status);
		EXPECT_EQ(without_names(image.out), without_names(plain.out));
	}
	std::vector<std::string> diff = { "diff", "plain.dtb" };
	for (size_t i = 0; i < c.args.size(); i++) {
		std::string a = c.args[i];
		// The image is the second side of diff, whose options end in -b. So "image --entry 1"
		// becomes "plain.dtb image --entry-b 1". --overlay-entry keeps its name, because it
		// belongs to the overlay given just before it.
		if (a == "--entry" || a == "--overlay")
			a += "-b";
		diff.push_back(a);
	}
	tool_result d = run_with(files, diff);
	EXPECT_EQ(d.status, 0) << d.out << d.err;
}

INSTANTIATE_TEST_SUITE_P(Images, ImageInput, testing::ValuesIn(image_cases),
			 [](const testing::TestParamInfo<image_case> &i) { return i.param.name; });

TEST(ImageInput, StandardInput)
{
	tool_call c;
	c.args = { "parse", "-", "--format", "bin" };
	// On standard input there is no file name to go by, so the kind of image has to be told from
	// its bytes. The entry with the chip is packed and comes second, so both the choice of entry
	// and the unpacking are done on piped data.
	c.input = dt_table_image({ { t().no_chip, 1 }, { t().chip_b, 2, 0, packing::zlib } }, 1);
	tool_result image = run_tool(c);
	tool_result plain = run_with({ { "plain.dtb", t().chip_b } }, { "parse", "plain.dtb", "--format", "bin" });
	EXPECT_EQ(image.status, 0) << image.err;
	EXPECT_EQ(image.out, plain.out);
}

// The writer's images read by Debian's unpack_bootimg give the dtb section
// the writer was given, as do mkbootimg's own.
TEST(ImageWriter, AgreesWithUnpackBootimg)
{
	// Two trees joined, so a section that came back with its first tree alone would not compare
	// equal.
	const std::string dtb = t().chip_a + t().no_chip;
	for (uint32_t version : { 3u, 4u }) {
		SCOPED_TRACE(version);
		EXPECT_EQ(unpacked_dtb(vendor_boot_image(vendor(version, dtb))), dtb);
	}
	// Pages of 4096: with 2048 the header takes two pages, and unpack_bootimg,
	// which takes it to be one, reads the ramdisk as the dtb.
	EXPECT_EQ(unpacked_dtb(mkbootimg_image({ { "vramdisk", "r" }, { "dtb", dtb } },
					       { "--vendor_ramdisk", "vramdisk", "--dtb", "dtb", "--header_version", "3",
						 "--pagesize", "4096" },
					       "--vendor_boot")),
		  dtb);
	EXPECT_EQ(unpacked_dtb(mkbootimg_image({ { "kernel", "k" }, { "ramdisk", "r" }, { "dtb", dtb } },
					       { "--kernel", "kernel", "--ramdisk", "ramdisk", "--dtb", "dtb",
						 "--header_version", "2" })),
		  dtb);
}

// Errors of the entries' choice, and of images that are not what they claim:
// one line, exit status 2, nothing on stdout.
struct refusal {
	const char *name;
	std::function<std::map<std::string, std::string>()> files;
	std::vector<std::string> args;
	// Null where only the start of the line is checked. ImageRefused then takes the last of args
	// as the file the message must name, so in such a case the input has to come last.
	const char *line; // the whole line, without "qv7042-dts: error: " and the newline
};

// Works on its own copy and returns it, so a damaged image can be written inline and the shared
// trees stay whole. In table_entry_past_the_end, offset 64 is 32 for the table header plus 32 for
// entry 0: the first word of entry 1, its size, which becomes 0x100000, or 1048576 bytes.
std::string with_be32(std::string image, size_t offset, uint32_t v)
{
	put_be32(image, offset, v);
	return image;
}

const refusal refusals[] = {
	{ "several_hold_the_chip",
	  [] { return std::map<std::string, std::string>{ { "in.img", dt_table_image({ { t().chip_a }, { t().no_chip }, { t().chip_b } }, 1) } }; },
	  { "parse", "in.img" },
	  "in.img: 3 entries (0 to 2), and entries 0 and 2 hold the chip node (compatible \"qv7042,adsp\"): "
	  "name one with --entry N" },
	// The third entry points at the first's tree: it holds the chip as that one does.
	{ "a_shared_tree_holds_it_for_each_entry",
	  [] {
		  std::string img = dt_table_image({ { t().chip_a }, { t().no_chip }, { t().no_chip } }, 0);
		  // Entry 2 starts at 32 + 2 * 32 = 96, with its size first and its offset four bytes on,
		  // at 100. Both are set to those of entry 0, whose tree lies at 2048. Changing the offset
		  // alone would leave the size of no_chip over the bytes of chip_a.
		  img = with_be32(img, 32 + 2 * 32, (uint32_t)t().chip_a.size());
		  return std::map<std::string, std::string>{ { "in.img", with_be32(img, 32 + 2 * 32 + 4, 2048) } };
	  },
	  { "check", "in.img" },
	  "in.img: 3 entries (0 to 2), and entries 0 and 2 hold the chip node (compatible \"qv7042,adsp\"): "
	  "name one with --entry N" },
	{ "none_holds_the_chip",
	  [] { return std::map<std::string, std::string>{ { "in.dtb", t().no_chip + t().no_chip } }; },
	  { "check", "in.dtb" },
	  "in.dtb: 2 entries (0 to 1), and none holds the chip node (compatible \"qv7042,adsp\"): name one with --entry N" },
	{ "none_holds_the_named_node",
	  [] { return std::map<std::string, std::string>{ { "in.dtb", t().chip_a + t().no_chip } }; },
	  { "node", "in.dtb", "--node", "/soc/wlc" },
	  "in.dtb: 2 entries (0 to 1), and none holds the node /soc/wlc: name one with --entry N" },
	// A side of diff or report names its own option.
	{ "diff_b_names_entry_b",
	  [] { return std::map<std::string, std::string>{ { "in.dtb", t().chip_a + t().chip_b } }; },
	  { "diff", "in.dtb", "in.dtb", "--entry-a", "0" },
	  "in.dtb: 2 entries (0 to 1), and entries 0 and 1 hold the chip node (compatible \"qv7042,adsp\"): "
	  "name one with --entry-b N" },
	{ "diff_a_entry_a_out_of_range",
	  [] { return std::map<std::string, std::string>{ { "in.dtb", t().chip_a + t().chip_b } }; },
	  { "diff", "in.dtb", "in.dtb", "--entry-a", "2", "--entry-b", "0" },
	  "in.dtb: --entry-a 2: there are 2 entries (0 to 1)" },
	{ "report_against_names_entry_b",
	  [] { return std::map<std::string, std::string>{ { "a.dtb", t().chip_a }, { "in.dtb", t().chip_a + t().chip_b } }; },
	  { "report", "a.dtb", "--against", "in.dtb" },
	  "in.dtb: 2 entries (0 to 1), and entries 0 and 1 hold the chip node (compatible \"qv7042,adsp\"): "
	  "name one with --entry-b N" },
	{ "report_a_names_entry",
	  [] { return std::map<std::string, std::string>{ { "a.dtb", t().chip_a }, { "in.dtb", t().chip_a + t().chip_b } }; },
	  { "report", "in.dtb", "--against", "a.dtb" },
	  "in.dtb: 2 entries (0 to 1), and entries 0 and 1 hold the chip node (compatible \"qv7042,adsp\"): "
	  "name one with --entry N" },
	{ "entry_out_of_range",
	  [] { return std::map<std::string, std::string>{ { "in.dtb", t().chip_a + t().no_chip } }; },
	  { "parse", "in.dtb", "--entry", "2" }, "in.dtb: --entry 2: there are 2 entries (0 to 1)" },
	{ "entry_of_a_plain_tree",
	  [] { return std::map<std::string, std::string>{ { "in.dtb", t().chip_a } }; },
	  { "parse", "in.dtb", "--entry", "1" }, "in.dtb: --entry 1: there is 1 entry (0)" },
	{ "overlay_image_needs_an_entry",
	  [] { return std::map<std::string, std::string>{ { "in.dtb", t().no_chip }, { "dtbo.img", dt_table_image(two_overlays(), 1) } }; },
	  { "parse", "in.dtb", "--overlay", "dtbo.img" },
	  "dtbo.img: 2 entries (0 to 1): name the one to apply with --overlay-entry N or id=X[,rev=Y]" },
	{ "overlay_id_matches_none",
	  [] { return std::map<std::string, std::string>{ { "in.dtb", t().no_chip }, { "dtbo.img", dt_table_image(two_overlays(), 1) } }; },
	  { "parse", "in.dtb", "--overlay", "dtbo.img", "--overlay-entry", "id=0x99" },
	  "dtbo.img: --overlay-entry id=0x99: no entry of the 2 entries (0 to 1) matches" },
	{ "overlay_id_matches_two",
	  [] {
		  // The same id with revs 1 and 2: the id alone does not decide, and the message must
		  // offer rev as the way to tell them apart.
		  return std::map<std::string, std::string>{
			  { "in.dtb", t().no_chip }, { "dtbo.img", dt_table_image({ { t().overlay_a, 7, 1 }, { t().overlay_b, 7, 2 } }, 1) } };
	  },
	  { "parse", "in.dtb", "--overlay", "dtbo.img", "--overlay-entry", "id=7" },
	  "dtbo.img: --overlay-entry id=7: entries 0 and 1 match: give an index, or add rev=Y" },
	{ "overlay_id_of_concatenated_trees",
	  [] { return std::map<std::string, std::string>{ { "in.dtb", t().no_chip }, { "o.dtbo", t().overlay_a + t().overlay_b } }; },
	  { "parse", "in.dtb", "--overlay", "o.dtbo", "--overlay-entry", "id=1" },
	  "o.dtbo: --overlay-entry id=1: it is not a DT table image, so no entry has an id: give an index" },
	{ "overlay_entry_before_any_overlay",
	  [] { return std::map<std::string, std::string>{ { "in.dtb", t().chip_a } }; },
	  { "parse", "in.dtb", "--overlay-entry", "1" },
	  "command line: --overlay-entry 1 follows no overlay: it names an entry of the overlay given just before it" },
	{ "overlay_entry_twice_for_one_overlay",
	  [] { return std::map<std::string, std::string>{ { "in.dtb", t().no_chip }, { "dtbo.img", dt_table_image(two_overlays(), 1) } }; },
	  { "parse", "in.dtb", "--overlay", "dtbo.img", "--overlay-entry", "0", "--overlay-entry", "1" },
	  "command line: --overlay-entry 1: the overlay before it has one already (0); give --overlay again for "
	  "another entry" },
	{ "overlay_entry_malformed",
	  [] { return std::map<std::string, std::string>{ { "in.dtb", t().chip_a }, { "o.dtbo", t().overlay_a } }; },
	  { "parse", "in.dtb", "--overlay", "o.dtbo", "--overlay-entry", "id=x" },
	  "command line: --overlay-entry id=x names no entry: give an index (0, 1, ...) or id=X[,rev=Y], X and Y "
	  "decimal or 0x hex" },
	{ "boot_v3_has_no_dtb",
	  [] { return std::map<std::string, std::string>{ { "boot.img", boot_v3_image(3, "kernel", "ramdisk") } }; },
	  { "parse", "boot.img" },
	  "boot.img: a boot image of header version 3 holds no dtb (the dtb is in vendor_boot.img)" },
	{ "boot_v0_without_appended_dtb",
	  [] {
		  return std::map<std::string, std::string>{
			  { "boot.img", mkbootimg_image({ { "kernel", gzip_kernel() } }, { "--kernel", "kernel", "--header_version", "0" }) } };
	  },
	  { "parse", "boot.img" }, "boot.img: boot image of header version 0: no dtb is appended to its kernel" },
	{ "table_truncated",
	  [] {
		  // Only the tail is cut off. The fields at the front still describe the whole image, so
		  // the tool has to compare them with the bytes it really has.
		  std::string img = dt_table_image({ { t().chip_a } }, 1);
		  return std::map<std::string, std::string>{ { "dtbo.img", img.substr(0, img.size() - 10) } };
	  },
	  { "parse", "dtbo.img" }, nullptr },
	{ "table_entry_past_the_end",
	  [] { return std::map<std::string, std::string>{ { "dtb.img", with_be32(dt_table_image({ { t().chip_a }, { t().chip_b } }, 1), 64, 0x100000) } }; },
	  { "node", "--entries", "dtb.img" }, nullptr },
	{ "zip_bomb_entry",
	  [] {
		  // Eight mebibytes of zeros shrink to very little under zlib, so the size in the table
		  // looks harmless, while the unpacked 8388608 bytes pass the limit of 2097152. Entry 0 is
		  // a good tree with the chip, yet the image is refused and the message names entry 1.
		  dt_table_item bomb{ std::string(8 << 20, '\0'), 1, 0, packing::zlib };
		  return std::map<std::string, std::string>{ { "dtbo.img", dt_table_image({ { t().chip_a }, bomb }, 1) } };
	  },
	  { "parse", "dtbo.img" },
	  "dtbo.img: entry 1: unpacks to more than 2097152 bytes, the most a flattened tree may be" },
	{ "tree_inside_fails_the_check",
	  [] {
		  // A copy, since t() is shared by all tests. Only the word at 8 changes; the magic at 0
		  // and the total size at 4 stay right, so the tree is still found as entry 1 behind
		  // chip_a, and what fails is the check of the tree itself.
		  std::string bad = t().chip_b;
		  put_be32(bad, 8, 0x7ffffff0); // off_dt_struct past the tree
		  vendor_boot_parts p = vendor(4, t().chip_a + bad);
		  return std::map<std::string, std::string>{ { "vendor_boot.img", vendor_boot_image(p) } };
	  },
	  { "parse", "vendor_boot.img" }, "vendor_boot.img: entry 1: invalid device tree blob: FDT_ERR_TRUNCATED" },
	{ "page_size_not_a_power_of_two",
	  [] {
		  std::string img = vendor_boot_image(vendor(3, t().chip_a));
		  // In a vendor boot header the page size is the little-endian word at 12, after eight
		  // bytes of magic and four of version. Both sides of the diff are this same file, and the
		  // error must still be printed once.
		  put_le32(img, 12, 3000);
		  return std::map<std::string, std::string>{ { "vendor_boot.img", img } };
	  },
	  { "diff", "vendor_boot.img", "vendor_boot.img" }, "vendor_boot.img: page_size 3000 is not a power of two" },
};

class ImageRefused : public testing::TestWithParam<refusal> {};

TEST_P(ImageRefused, InOneLine)
{
	const refusal &c = GetParam();
	tool_result r = run_with(c.files(), c.args);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.out, "");
	// Exactly one newline means one complete line, with no log or second message around it.
	// Counting first also keeps the comparison below from hiding an extra line when only the start
	// is checked.
	ASSERT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
	if (c.line)
		EXPECT_EQ(r.err, "qv7042-dts: error: " + std::string(c.line) + "\n");
	else
		EXPECT_EQ(r.err.rfind("qv7042-dts: error: " + c.args.back() + ": ", 0), 0u) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Images, ImageRefused, testing::ValuesIn(refusals),
			 [](const testing::TestParamInfo<refusal> &i) { return i.param.name; });

// node --entries: a line per entry with the table's fields, the tree's model
// and compatible, and the chip's node; the JSON holds the same.
TEST(NodeEntries, ListsEveryEntry)
{
	std::map<std::string, std::string> files = {
		{ "dtb.img", dt_table_image({ { t().no_chip, 0x10, 3, packing::gzip, { 4, 5, 6 } }, { t().chip_a, 0x11, 0 } }, 1) }
	};
	tool_result r = run_with(files, { "node", "--entries", "dtb.img" });
	ASSERT_EQ(r.status, 0) << r.err;
	std::vector<std::string> lines;
	for (size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1)
		lines.push_back(r.out.substr(at, nl - at));
	ASSERT_EQ(lines.size(), 3u) << r.out;
	EXPECT_EQ(lines[0], "dtb.img: DT table (header version 1), 2 entries");
	// The size in the listing is that of the entry as stored, so the tree is packed again here to
	// learn it. The plain size is expected further on in the line, after "unpacked".
	const std::string offset0 = "entry 0: offset 2048, size " + std::to_string(packed(t().no_chip, packing::gzip).size());
	EXPECT_EQ(lines[1].rfind(offset0, 0), 0u) << lines[1];
	EXPECT_NE(lines[1].find(", id 0x10, rev 0x3, custom 0x4 0x5 0x6, gzip, unpacked " +
				std::to_string(t().no_chip.size()) + ", model \"no chip\", compatible \"example,nochip\", no chip node"),
		  std::string::npos)
		<< lines[1];
	EXPECT_NE(lines[2].find(", id 0x11, rev 0x0, custom 0x0 0x0 0x0, none, model \"Example board for the tool tests\", "
				"compatible \"example,board\", chip \"/i2c@1000/wireless-charger@3b\""),
		  std::string::npos)
		<< lines[2];

	tool_result j = run_with(files, { "node", "--entries", "dtb.img", "--format", "json" });
	ASSERT_EQ(j.status, 0) << j.err;
	// The fields are read with operator[], which gives null for a key that is not there. Null
	// equals none of the expected values, so a field left out of the JSON fails its line just as a
	// wrong one does.
	nlohmann::json v = nlohmann::json::parse(j.out);
	EXPECT_EQ(v["format"], "DT table");
	ASSERT_EQ(v["entries"].size(), 2u);
	EXPECT_EQ(v["entries"][0]["id"], 0x10);
	EXPECT_EQ(v["entries"][0]["compression"], "gzip");
	EXPECT_EQ(v["entries"][0]["custom"], nlohmann::json::array({ 4, 5, 6 }));
	EXPECT_EQ(v["entries"][0]["chip_nodes"], nlohmann::json::array());
	// Trees start on pages of 2048: entry 0 lies at 2048 and, packed, fits in one page, so the
	// next one starts at 4096.
	EXPECT_EQ(v["entries"][1]["offset"], 4096);
	EXPECT_EQ(v["entries"][1]["size"], t().chip_a.size());
	EXPECT_EQ(v["entries"][1]["chip_nodes"], nlohmann::json::array({ "/i2c@1000/wireless-charger@3b" }));
	EXPECT_EQ(v["entries"][1]["model"], "Example board for the tool tests");
}

// Entries that point at one tree are each listed with it, whatever comes between.
TEST(NodeEntries, SharedTreeListedForEachEntry)
{
	// Entries 0 and 2 are given the same id, because their lines are compared whole below. Entry
	// 1, with another tree and id, stands between them, so remembering just the previous tree
	// would not be enough.
	std::string img = dt_table_image({ { t().chip_a, 7 }, { t().no_chip, 8 }, { t().no_chip, 7 } }, 1);
	put_be32(img, 32 + 2 * 32 + 4, 2048); // entry 2 at entry 0's tree
	put_be32(img, 32 + 2 * 32, (uint32_t)t().chip_a.size());
	tool_result r = run_with({ { "dtb.img", img } }, { "node", "--entries", "dtb.img" });
	ASSERT_EQ(r.status, 0) << r.err;
	std::vector<std::string> lines;
	for (size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1)
		lines.push_back(r.out.substr(at, nl - at));
	ASSERT_EQ(lines.size(), 4u) << r.out;
	EXPECT_EQ(lines[1].substr(0, 9), "entry 0: ");
	EXPECT_EQ(lines[3].substr(0, 9), "entry 2: ");
	// Nine characters are the length of "entry 0: ", so this compares all that follows the index.
	// The offset, size, id, model and chip node must then be the same for both entries.
	EXPECT_EQ(lines[3].substr(9), lines[1].substr(9));
	EXPECT_NE(lines[1].find("chip \"/i2c@1000/wireless-charger@3b\""), std::string::npos) << lines[1];
}

TEST(NodeEntries, FormatGoesWithEntries)
{
	// The options that choose or change the tree are refused with --entries, not ignored.
	for (const char *opt : { "--node", "--entry", "--overlay" }) {
		// The values after --node and --overlay are not a node path and not an overlay. The
		// expected message is about the option itself, so the refusal has to come before its value
		// is used.
		std::vector<std::string> args = { "node", "--entries", "in.dtb", opt,
						  std::string(opt) == "--entry" ? "0" : "in.dtb" };
		tool_result e = run_with({ { "in.dtb", t().chip_a } }, args);
		EXPECT_EQ(e.status, 2) << opt;
		EXPECT_EQ(e.out, "") << opt;
		EXPECT_EQ(e.err, "qv7042-dts: error: command line: " + std::string(opt) +
					 " does not go with --entries (the entries are listed as INPUT holds them)\n");
	}
	tool_result r = run_with({ { "in.dtb", t().chip_a } }, { "node", "in.dtb", "--format", "json" });
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, "qv7042-dts: error: command line: --format goes with --entries (the node is printed as text)\n");
}
} // namespace

namespace {
// Each side of diff takes its own entry and its own overlay entries: the two
// dtbo.img entries differ in gpio_en alone, and so do the sides.
TEST(ImageDiff, EachSideItsOwnEntries)
{
	std::map<std::string, std::string> files = {
		{ "vendor_boot.img", vendor_boot_image(vendor(4, t().no_chip)) },
		{ "dtbo.img", dt_table_image(two_overlays(), 1) },
		{ "dtb.img", dt_table_image({ { t().chip_a }, { t().chip_b } }, 0) },
	};
	// Both sides read the same two files and differ only in the overlay entry. Each
	// --overlay-entry belongs to the overlay just before it, so 0 goes to side a (gpio_en 11) and
	// 1 to side b (gpio_en 22). Moving the options around would change the pairing.
	tool_result overlays = run_with(files, { "diff", "vendor_boot.img", "vendor_boot.img", "--overlay-a", "dtbo.img",
						 "--overlay-entry", "0", "--overlay-b", "dtbo.img", "--overlay-entry",
						 "1", "--format", "json" });
	// Status 1 says that differences were found; an error would give 2. A single difference, in
	// gpio_en, shows that the sides really took different entries and agree in everything else.
	ASSERT_EQ(overlays.status, 1) << overlays.err;
	nlohmann::json d = nlohmann::json::parse(overlays.out)["differences"];
	ASSERT_EQ(d.size(), 1u) << overlays.out;
	EXPECT_EQ(d[0]["field"], "gpio_en") << overlays.out;
	tool_result entries = run_with(files, { "diff", "dtb.img", "dtb.img", "--entry-a", "0", "--entry-b", "1",
						"--format", "json" });
	ASSERT_EQ(entries.status, 1) << entries.err;
	d = nlohmann::json::parse(entries.out)["differences"];
	ASSERT_EQ(d.size(), 1u) << entries.out;
	EXPECT_EQ(d[0]["field"], "gpio_en") << entries.out;
	// The same entry on both sides must give no difference. It is entry 1 and not 0, so a side
	// that fell back to the first entry would show up as a difference in gpio_en.
	tool_result same = run_with(files, { "diff", "dtb.img", "dtb.img", "--entry-a", "1", "--entry-b", "1" });
	EXPECT_EQ(same.status, 0) << same.out << same.err;
}
} // namespace
