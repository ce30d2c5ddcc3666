// Decoding fuzz input into properties of one node, encoding seeds, building the tree.
#include "prop_script.h"

#include "../qv7042_adsp/qv7042_props.h"

#include <cstdlib>
#include <cstdio>

extern "C" {
#include <libfdt.h>
}

// The caller keeps i below fuzz_known_name_count. The row number is also the selector byte in
// seeds, so reordering the catalogue changes what existing seeds decode to.
const char *fuzz_known_name(size_t i)
{
	return qv7042_props[i].name;
}

namespace {
// The selectors follow the catalogue's count: the names, then as many of their
// near misses as fit (three of each today), then the unknown names, then 255.
const char *const unknown_names[] = {
	"compatible", "reg", "status", "rx_ldo_cfg_12v", "tx_fod_fop", "phandle",
	"rx_fod_para_info", "multi_tx", "fod_para_group_config", "", "name",
};
constexpr unsigned literal_selector = 255;
// With the eleven names above this is 244. Another name lowers it, taking a selector from the near
// misses and shifting those of the unknown names.
constexpr unsigned unknown_first =
	literal_selector - (unsigned)(sizeof(unknown_names) / sizeof(unknown_names[0]));
constexpr unsigned near_first = fuzz_known_name_count;
static_assert(near_first < unknown_first, "a selector byte must hold every known name");

// Texts a string list is made of: versions around the accepted limit and
// kstrtoint's edges, the set names with prefixes and near misses, slot-length
// edges, and decimal numbers for the shared tables.
// The set names stand at their index after the 25 version texts.
#define QV7042_SET_WORDS                                                                    \
	g_qv7042_rx_fod_summary[0], g_qv7042_rx_fod_summary[1], g_qv7042_rx_fod_summary[2], \
	g_qv7042_rx_fod_summary[3], g_qv7042_rx_fod_summary[4], g_qv7042_rx_fod_summary[5], \
	g_qv7042_rx_fod_summary[6], g_qv7042_rx_fod_summary[7], g_qv7042_rx_fod_summary[8],
static_assert(RX_FOD_END == 9, "the dictionary holds nine set names");
// The position is the selector byte in string lists, so inserting a word changes the meaning of
// existing inputs, while appending only takes over selectors that meant literal text.
const char *const list_words[] = {
	"8866", "0x8866", "0X8866", "+8866", "8866\n", "8865", "8867", "-1", "", "8866 ", " 8866",
	"g", "0x", "+", "-", "7fffffff", "80000000", "ffffffff", "100000000", "-80000000",
	"-7fffffff", "0x7FFFFFFF", "8866\n\n", "00008866", "ffff8866",
	QV7042_SET_WORDS "rx", "rx_fod_9v_5v", "rx_fod_15v",
	"rx_fod_20v_15v", "rx_fod_9v_5v_common_x", "RX_FOD_5V_5V_COMMON", "rx_fod_5v_5v_commoN",
	"rx_fod_20v_15v_tq57n_", "rx_fod_5v_5v_common_then_more_than_29_chars",
	"0123456789012345678901234567", "01234567890123456789012345678",
	"012345678901234567890123456789", "0", "1", "-5", "255", "256", "2147483647", "2147483648",
	"-2147483648", "-2147483649", "12abc", "%s%s%s%n", "\n", "\xff\xfe",
};
constexpr size_t list_word_count = sizeof(list_words) / sizeof(list_words[0]);

// Reads the caller's buffer without owning it. Running out is no error: u8 gives 0 and bytes gives
// a shorter string, so the decoders need no failure path.
struct byte_reader {
	const uint8_t *p;
	size_t left;

	bool empty() const { return left == 0; }
	unsigned u8()
	{
		if (!left)
			return 0;
		left--;
		return *p++;
	}
	std::string bytes(size_t n)
	{
		if (n > left)
			n = left;
		std::string s(reinterpret_cast<const char *>(p), n);
		p += n;
		left -= n;
		return s;
	}
};

// build_dtb passes names as C strings. A name with a NUL would be cut there but stay whole in the
// property list, and look-ups by name in that list would disagree with the tree.
std::string without_nul(std::string s)
{
	size_t nul = s.find('\0');
	if (nul != std::string::npos)
		s.resize(nul);
	return s;
}

// The name must not be empty, because kind 0 removes its last character. Any kind above 1 gives
// capitals.
std::string near_miss(const char *name, unsigned kind)
{
	std::string s = name;
	switch (kind) {
	case 0:
		s.pop_back();
		break;
	case 1:
		s += 's';
		break;
	default:
		for (char &c : s)
			if (c >= 'a' && c <= 'z')
				c = (char)(c - 'a' + 'A');
		break;
	}
	return s;
}

std::string decode_name(byte_reader &in)
{
	unsigned sel = in.u8();
	if (sel < near_first)
		return fuzz_known_name(sel);
	// The quotient picks the change and the remainder the name: with N known names, selector 2N +
	// 5 is N + 5 into this range, so name 5 with an "s" added.
	if (sel < unknown_first)
		return near_miss(fuzz_known_name((sel - near_first) % fuzz_known_name_count),
				 (sel - near_first) / (unsigned)fuzz_known_name_count);
	if (sel < literal_selector)
		return unknown_names[sel - unknown_first];
	return without_nul(in.bytes(in.u8()));
}

std::string decode_value(byte_reader &in)
{
	unsigned kind = in.u8();
	switch (kind & 3) {
	case 0: {
		size_t len = in.u8();
		// A separate statement, because the order of two u8 calls within one expression would be
		// unspecified and the length bytes could swap.
		len |= (size_t)in.u8() << 8;
		return in.bytes(len);
	}
	case 1: {
		std::string list;
		unsigned n = in.u8();
		for (unsigned i = 0; i < n; i++) {
			unsigned w = in.u8();
			// Once the input has run out the selector reads as 0, so each remaining string becomes
			// "8866". Literal text may contain NULs and so add more strings than the count says.
			list += w < list_word_count ? std::string(list_words[w]) : in.bytes(in.u8());
			list += '\0';
		}
		// Removes only the final NUL. A count of 0 leaves the list empty, where pop_back would be
		// undefined.
		if ((kind & 0x80) && !list.empty())
			list.pop_back();
		return list;
	}
	case 2:
		// Input that ends early can leave a length that is not a multiple of 4.
		return in.bytes(4 * (size_t)in.u8());
	default:
		return "";
	}
}
} // namespace

std::vector<fuzz_prop> decode_props(const uint8_t *data, size_t size)
{
	byte_reader in{ data, size };
	std::vector<fuzz_prop> props;

	// Ends for any input, because each round consumes at least the selector byte. A lone selector
	// yields a property with an empty value.
	while (!in.empty()) {
		fuzz_prop p;
		p.name = decode_name(in);
		p.value = decode_value(in);
		props.push_back(std::move(p));
	}
	return props;
}

std::string encode_props(const std::vector<fuzz_prop> &props)
{
	std::string out;
	for (const fuzz_prop &p : props) {
		size_t sel = 0;
		while (sel < fuzz_known_name_count && p.name != fuzz_known_name(sel))
			sel++;
		if (sel < fuzz_known_name_count) {
			out += (char)sel;
		} else {
			// The length byte cannot hold a longer name, so such a property is left out of the
			// seed.
			if (p.name.size() > 255)
				continue;
			out += (char)literal_selector;
			out += (char)p.name.size();
			out += p.name;
		}
		// The length field has 16 bits, so longer values are cut to 65535 bytes. A length of 300
		// is written as 2c 01.
		size_t len = p.value.size() > 0xffff ? 0xffff : p.value.size();
		out += (char)0; // raw bytes
		out += (char)(len & 0xff);
		out += (char)(len >> 8);
		out += p.value.substr(0, len);
	}
	return out;
}

std::vector<char> build_dtb(const std::vector<fuzz_prop> &props)
{
	// An upper bound: 1024 bytes for the tree's fixed parts, then for each property its header,
	// value, up to 4 bytes of alignment and its name with the NUL.
	size_t cap = 1024;
	for (const fuzz_prop &p : props)
		cap += sizeof(struct fdt_property) + p.value.size() + 4 + p.name.size() + 1;
	std::vector<char> buf(cap);
	void *fdt = buf.data();
	int rc = fdt_create(fdt, (int)cap);
	// libfdt's sequential calls must come in this order. Each runs only while rc is 0, so the
	// first error is the one reported.
	rc = rc ? rc : fdt_finish_reservemap(fdt);
	rc = rc ? rc : fdt_begin_node(fdt, "");
	rc = rc ? rc : fdt_begin_node(fdt, "wlc");
	for (const fuzz_prop &p : props) {
		if (rc)
			break;
		rc = fdt_property(fdt, p.name.c_str(), p.value.data(), (int)p.value.size());
	}
	rc = rc ? rc : fdt_end_node(fdt);
	rc = rc ? rc : fdt_end_node(fdt);
	rc = rc ? rc : fdt_finish(fdt);
	if (rc) {
		// Only a fault of this harness (a buffer sized too small) gets here.
		fprintf(stderr, "build_dtb: %s\n", fdt_strerror(rc));
		abort();
	}
	// fdt_finish has set the final size. Dropping the unused tail makes the vector's size the size
	// of the tree.
	buf.resize(fdt_totalsize(fdt));
	return buf;
}
