// Test support: trees from .dts text, parses with their property look-ups,
// and the block layout written out once more, from the binding's table, for
// failure messages and for the expected default block.
#include "support.h"

#include "host/host_env.h"

#include <cstdio>
#include <sstream>

namespace {
void record_lookup(void *ctx, const device_node *, const char *name, const void *, int)
{
	static_cast<std::vector<std::string> *>(ctx)->push_back(name ? name : "(null)");
}

// Top-level fields of the block: name, offset, size, and the record size when
// the field is an array of records (0 for plain fields).
struct layout_row {
	const char *name;
	size_t off, size, record;
	const char *const *members; // record members, each 4 bytes wide, or null
};

const char *const temp_members[] = { "temp_lth", "temp_hth", "iout_max", "temp_back" };
const char *const time_members[] = { "time_th", "iout_max" };
const char *const mode_members[] = { "vout", "ask_mode_cfg" };
const char *const group_members[] = { "tx_version", "reserved", "rx_fod[0]", "rx_fod[1]",
				      "rx_fod[2]", "rx_fod[3]" };

const layout_row layout[] = {
	{ "rx_ldo_cfg_5v", 0, 8, 0, nullptr },
	{ "rx_ldo_cfg_9v", 8, 8, 0, nullptr },
	{ "rx_ldo_cfg_12v", 16, 8, 0, nullptr },
	{ "rx_ldo_cfg_sc", 24, 8, 0, nullptr },
	{ "tx_q_limit", 32, 4, 0, nullptr },
	{ "tx_fod_en", 36, 4, 0, nullptr },
	{ "tx_fod_fop", 40, 4, 0, nullptr },
	{ "tx_fod_lv_cur", 44, 4, 0, nullptr },
	{ "tx_fod_hv_cur", 48, 4, 0, nullptr },
	{ "tx_fod_voltage", 52, 4, 0, nullptr },
	{ "tx_fod_trig_cnt", 56, 4, 0, nullptr },
	{ "tx_fod_pre_trig_cnt", 60, 4, 0, nullptr },
	{ "tx_fod_th", 64, 16, 0, nullptr },
	{ "rx_ss_good_lth", 80, 4, 0, nullptr },
	{ "product_isolation", 84, 4, 0, nullptr },
	{ "full_bridge_ith", 88, 4, 0, nullptr },
	{ "tx_ping_ocp_th", 92, 4, 0, nullptr },
	{ "gpio_en_type", 96, 4, 0, nullptr },
	{ "gpio_en", 100, 4, 0, nullptr },
	{ "gpio_en_pmic_index", 104, 4, 0, nullptr },
	{ "gpio_en_valid_val", 108, 4, 0, nullptr },
	{ "gpio_en_vol_src_type", 112, 4, 0, nullptr },
	{ "gpio_sleep_en_type", 116, 4, 0, nullptr },
	{ "gpio_sleep_en", 120, 4, 0, nullptr },
	{ "gpio_sleep_en_pmic_index", 124, 4, 0, nullptr },
	{ "gpio_sleep_en_vol_src_type", 128, 4, 0, nullptr },
	{ "gpio_pwr_good_type", 132, 4, 0, nullptr },
	{ "gpio_pwr_good", 136, 4, 0, nullptr },
	{ "gpio_pwr_good_pmic_index", 140, 4, 0, nullptr },
	{ "gpio_pwr_good_vol_src_type", 144, 4, 0, nullptr },
	{ "i2c_instance", 148, 4, 0, nullptr },
	{ "i2c_reg", 152, 4, 0, nullptr },
	{ "irq_type", 156, 4, 0, nullptr },
	{ "irq_pmic_index", 160, 4, 0, nullptr },
	{ "irq_slave_id", 164, 4, 0, nullptr },
	{ "irq_base_reg", 168, 4, 0, nullptr },
	{ "irq_pim_mask", 172, 4, 0, nullptr },
	{ "irq_gpio_num", 176, 4, 0, nullptr },
	{ "irq_power_source", 180, 4, 0, nullptr },
	{ "enhance_ping_irq_type", 184, 4, 0, nullptr },
	{ "enhance_ping_irq_pmic_index", 188, 4, 0, nullptr },
	{ "enhance_ping_irq_slave_id", 192, 4, 0, nullptr },
	{ "enhance_ping_irq_base_reg", 196, 4, 0, nullptr },
	{ "enhance_ping_irq_pim_mask", 200, 4, 0, nullptr },
	{ "enhance_ping_irq_gpio_num", 204, 4, 0, nullptr },
	{ "enhance_ping_irq_power_source", 208, 4, 0, nullptr },
	{ "temp_para", 212, 48, 16, temp_members },
	{ "time_para", 260, 56, 8, time_members },
	{ "rx_fod_data_config", 316, 279, 31, nullptr },
	{ "gap", 595, 1, 0, nullptr },
	{ "multi_tx_config", 596, 360, 24, group_members },
	{ "rx_epp_cail_ploss", 956, 30, 0, nullptr },
	{ "rx_epp_pt_ploss", 986, 30, 0, nullptr },
	{ "mode_cfg_para", 1016, 80, 8, mode_members },
	{ "dummy_config", 1096, 7, 0, nullptr },
	{ "gap", 1103, 1, 0, nullptr },
};

std::string with_byte(std::string name, size_t within)
{
	return within ? name + "+" + std::to_string(within) : name;
}

std::string hex2(unsigned int v)
{
	char buf[8];
	snprintf(buf, sizeof(buf), "0x%02x", v);
	return buf;
}
} // namespace

dt_blob compile_dts_text(const std::string &source)
{
	return dt_compile_text("<test source>", source);
}

std::string chip_source(const std::string &props)
{
	return "/dts-v1/;\n/ {\n\tchip {\n\t\tcompatible = \"qv7042,adsp\";\n" + props + "\n\t};\n};\n";
}

std::string fixture_path(const std::string &name)
{
	return std::string(QV7042_FIXTURE_DIR) + "/" + name;
}

chip_parse parse_blob(const dt_blob &blob, unsigned int mask)
{
	chip_parse p;
	int node = dt_select_node(blob, "");
	host_property_observer old_obs;
	void *old_ctx;
	host_set_property_observer(record_lookup, &p.looked_up, &old_obs, &old_ctx);
	p.r = parse_node(blob, node, mask);
	host_set_property_observer(old_obs, old_ctx);
	return p;
}

chip_parse parse_chip(const std::string &props, unsigned int mask)
{
	return parse_blob(compile_dts_text(chip_source(props)), mask);
}

chip_parse parse_fixture(const std::string &name, unsigned int mask)
{
	return parse_blob(dt_load(fixture_path(name)), mask);
}

std::string dts_bytes(const bytes &b)
{
	std::string s = "[";
	for (size_t i = 0; i < b.size(); i++) {
		char buf[4];
		snprintf(buf, sizeof(buf), "%02x", b[i]);
		s += (i ? " " : "") + std::string(buf);
	}
	return s + "]";
}

std::string dts_strings(const std::vector<std::string> &list)
{
	std::string s;
	for (size_t i = 0; i < list.size(); i++) {
		s += i ? ", \"" : "\"";
		for (char c : list[i]) {
			if (c == '\n')
				s += "\\n";
			else if (c == '"' || c == '\\')
				s += std::string("\\") + c;
			else
				s += c;
		}
		s += "\"";
	}
	return s;
}

bytes pattern(size_t n, unsigned int seed)
{
	bytes b(n);
	for (size_t j = 0; j < n; j++)
		b[j] = (unsigned char)((seed * 61 + j * 37 + 11) & 0xff);
	if (n > 1) {
		b[seed % n] = 0x00;
		b[(seed + 1) % n] = 0xff;
	}
	return b;
}

uint32_t le32(const bytes &b, size_t off)
{
	return (uint32_t)b.at(off) | (uint32_t)b.at(off + 1) << 8 | (uint32_t)b.at(off + 2) << 16 |
	       (uint32_t)b.at(off + 3) << 24;
}

void put_le32(bytes &b, size_t off, uint32_t v)
{
	for (int i = 0; i < 4; i++)
		b.at(off + i) = (unsigned char)(v >> (8 * i));
}

bytes default_block()
{
	bytes b(block_size);
	put_le32(b, 80, 110);  // rx_ss_good_lth
	put_le32(b, 88, 200);  // full_bridge_ith
	put_le32(b, 92, 2500); // tx_ping_ocp_th
	put_le32(b, 40, 1300); // tx_fod_fop
	put_le32(b, 44, 1050); // tx_fod_lv_cur
	put_le32(b, 48, 800);  // tx_fod_hv_cur
	put_le32(b, 52, 7000); // tx_fod_voltage
	put_le32(b, 56, 5);    // tx_fod_trig_cnt
	put_le32(b, 60, 3);    // tx_fod_pre_trig_cnt
	return b;
}

std::string field_at(size_t off)
{
	for (const layout_row &f : layout) {
		if (off < f.off || off >= f.off + f.size)
			continue;
		size_t in = off - f.off;
		if (!f.record)
			return with_byte(f.name, in);
		size_t r = in / f.record, inr = in % f.record;
		std::string rec = std::string(f.name) + "[" + std::to_string(r) + "]";
		if (f.record == 31)
			return inr == 0 ? rec + ".index" : with_byte(rec + ".rx_fod", inr - 1);
		size_t m = inr / 4;
		if (f.members == mode_members && m == 1)
			return inr == 4 ? rec + ".ask_mode_cfg" : with_byte(rec + ".gap", inr - 5);
		return with_byte(rec + "." + f.members[m], inr % 4);
	}
	return "past the end";
}

::testing::AssertionResult blocks_equal(const bytes &expected, const bytes &actual)
{
	if (expected == actual)
		return ::testing::AssertionSuccess();
	auto fail = ::testing::AssertionFailure();
	if (expected.size() != actual.size())
		fail << "block size: expected " << expected.size() << ", actual " << actual.size() << "\n";
	int shown = 0;
	for (size_t i = 0; i < expected.size() && i < actual.size(); i++) {
		if (expected[i] == actual[i])
			continue;
		if (shown++ == 24) {
			fail << "  ... more bytes differ\n";
			break;
		}
		fail << "  offset " << i << " (" << field_at(i) << "): expected " << hex2(expected[i])
		     << ", actual " << hex2(actual[i]) << "\n";
	}
	return fail;
}

std::string tag_err(const std::string &body)
{
	return "<3>[E/wireless_qv7042_dts] " + body;
}

std::string tag_info(const std::string &body)
{
	return "<6>[I/wireless_qv7042_dts] " + body;
}

std::vector<std::string> tx_fod_and_size_lines(const bytes &th)
{
	std::vector<std::string> lines;
	for (int k = 0; k < 16; k++) {
		char buf[64];
		snprintf(buf, sizeof(buf), "qv7042_parse_tx_fod_para: %d = 0x%x", k, th.at(k));
		lines.push_back(tag_info(buf));
	}
	lines.push_back(tag_info("qv7042_adsp_parse_dts size 1104"));
	return lines;
}

std::string join_lines(const std::vector<std::string> &lines)
{
	std::ostringstream s;
	for (const std::string &l : lines)
		s << "  " << l << "\n";
	return s.str();
}
