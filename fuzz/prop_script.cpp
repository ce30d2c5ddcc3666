// Decoding fuzz input into properties of one node, encoding seeds, building the tree.
#include "prop_script.h"

#include <cstdlib>
#include <cstdio>

extern "C" {
#include <libfdt.h>
}

const char *const fuzz_known_names[] = {
	// basic thresholds
	"rx_ss_good_lth", "full_bridge_ith", "product_isolation", "tx_ping_ocp_th",
	// the nine RX FOD sets
	"rx_fod_5v_5v_common", "rx_fod_9v_5v_common", "rx_fod_9v_5v_tq57n", "rx_fod_9v_5v_rz19k",
	"rx_fod_15v_9v_common", "rx_fod_15v_9v_tq57n", "rx_fod_20v_15v_common",
	"rx_fod_20v_15v_ve741", "rx_fod_20v_15v_tq57n",
	// groups, LDO chain
	"fod_para_group", "rx_ldo_cfg_5v", "rx_ldo_cfg_9v", "rx_ldo_cfg_sc",
	// wiring
	"gpio_en_type", "gpio_en", "gpio_en_pmic_index", "gpio_en_valid_val", "gpio_en_vol_src_type",
	"gpio_sleep_en_type", "gpio_sleep_en", "gpio_sleep_en_pmic_index",
	"gpio_sleep_en_vol_src_type", "gpio_pwr_good_type", "gpio_pwr_good",
	"gpio_pwr_good_pmic_index", "gpio_pwr_good_vol_src_type", "i2c_instance", "i2c_reg",
	"irq_type", "irq_pmic_index", "irq_slave_id", "irq_base_reg", "irq_pim_mask", "irq_gpio_num",
	"irq_power_source", "enhance_ping_irq_type", "enhance_ping_irq_pmic_index",
	"enhance_ping_irq_slave_id", "enhance_ping_irq_base_reg", "enhance_ping_irq_pim_mask",
	"enhance_ping_irq_gpio_num", "enhance_ping_irq_power_source",
	// dummy load, shared parsers, power loss
	"dummy_config", "rx_temp_para", "rx_time_para", "rx_mode_cfg_para", "rx_epp_cail_ploss",
	"rx_epp_pt_ploss",
	// TX FOD
	"tx_q_limit", "tx_fod_en", "tx_fod_fop_th", "tx_fod_lv_cur", "tx_fod_hv_cur",
	"tx_fod_voltage", "tx_fod_trig_cnt", "tx_fod_pre_trig_cnt", "tx_fod_th",
};
const size_t fuzz_known_name_count = sizeof(fuzz_known_names) / sizeof(fuzz_known_names[0]);
static_assert(sizeof(fuzz_known_names) / sizeof(fuzz_known_names[0]) == 61,
	      "selectors 0..60 name the properties the parse reads");

namespace {
constexpr unsigned near_first = 61, unknown_first = 244, literal_selector = 255;
static_assert(unknown_first - near_first == 3 * 61, "three near misses of each name");

const char *const unknown_names[] = {
	"compatible", "reg", "status", "rx_ldo_cfg_12v", "tx_fod_fop", "phandle",
	"rx_fod_para_info", "multi_tx", "fod_para_group_config", "", "name",
};
static_assert(sizeof(unknown_names) / sizeof(unknown_names[0]) == literal_selector - unknown_first,
	      "one unknown name per selector 244..254");

// Texts a string list is made of: versions around the accepted limit and
// kstrtoint's edges, the set names with prefixes and near misses, slot-length
// edges, and decimal numbers for the shared tables.
const char *const list_words[] = {
	"8866", "0x8866", "0X8866", "+8866", "8866\n", "8865", "8867", "-1", "", "8866 ", " 8866",
	"g", "0x", "+", "-", "7fffffff", "80000000", "ffffffff", "100000000", "-80000000",
	"-7fffffff", "0x7FFFFFFF", "8866\n\n", "00008866", "ffff8866",
	"rx_fod_5v_5v_common", "rx_fod_9v_5v_common", "rx_fod_9v_5v_tq57n", "rx_fod_9v_5v_rz19k",
	"rx_fod_15v_9v_common", "rx_fod_15v_9v_tq57n", "rx_fod_20v_15v_common",
	"rx_fod_20v_15v_ve741", "rx_fod_20v_15v_tq57n", "rx", "rx_fod_9v_5v", "rx_fod_15v",
	"rx_fod_20v_15v", "rx_fod_9v_5v_common_x", "RX_FOD_5V_5V_COMMON", "rx_fod_5v_5v_commoN",
	"rx_fod_20v_15v_tq57n_", "rx_fod_5v_5v_common_then_more_than_29_chars",
	"0123456789012345678901234567", "01234567890123456789012345678",
	"012345678901234567890123456789", "0", "1", "-5", "255", "256", "2147483647", "2147483648",
	"-2147483648", "-2147483649", "12abc", "%s%s%s%n", "\n", "\xff\xfe",
};
constexpr size_t list_word_count = sizeof(list_words) / sizeof(list_words[0]);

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

std::string without_nul(std::string s)
{
	size_t nul = s.find('\0');
	if (nul != std::string::npos)
		s.resize(nul);
	return s;
}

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
		return fuzz_known_names[sel];
	if (sel < unknown_first)
		return near_miss(fuzz_known_names[(sel - near_first) % fuzz_known_name_count],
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
		len |= (size_t)in.u8() << 8;
		return in.bytes(len);
	}
	case 1: {
		std::string list;
		unsigned n = in.u8();
		for (unsigned i = 0; i < n; i++) {
			unsigned w = in.u8();
			list += w < list_word_count ? std::string(list_words[w]) : in.bytes(in.u8());
			list += '\0';
		}
		if ((kind & 0x80) && !list.empty())
			list.pop_back();
		return list;
	}
	case 2:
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
		while (sel < fuzz_known_name_count && p.name != fuzz_known_names[sel])
			sel++;
		if (sel < fuzz_known_name_count) {
			out += (char)sel;
		} else {
			if (p.name.size() > 255)
				continue;
			out += (char)literal_selector;
			out += (char)p.name.size();
			out += p.name;
		}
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
	size_t cap = 1024;
	for (const fuzz_prop &p : props)
		cap += sizeof(struct fdt_property) + p.value.size() + 4 + p.name.size() + 1;
	std::vector<char> buf(cap);
	void *fdt = buf.data();
	int rc = fdt_create(fdt, (int)cap);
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
	buf.resize(fdt_totalsize(fdt));
	return buf;
}
