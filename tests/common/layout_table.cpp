// The tests' one table of the block's layout (see layout_table.h), and what
// the suites build from it: word rows, set rows, read orders and field lookup.
#include "layout_table.h"

#include <algorithm>

namespace {
// Name i covers bytes 4*i to 4*i+3 of its record, so iout_max here is at byte 8. The lists carry
// no length: the record size given to records() has to be 4 times the number of names, 16 for
// these four.
const char *const temp_members[] = { "temp_lth", "temp_hth", "iout_max", "temp_back" };
const char *const time_members[] = { "time_th", "iout_max" };
// The second 4 bytes of a mode record: ask_mode_cfg and three gap bytes.
const char *const mode_members[] = { "vout", "ask_mode_cfg" };
// Six names for a 24-byte group, so the four rx_fod words start at byte 8 of each group, after
// tx_version and reserved.
const char *const group_members[] = { "tx_version", "reserved", "rx_fod[0]", "rx_fod[1]",
				      "rx_fod[2]", "rx_fod[3]" };
// Indexed by set(). The rows keep these pointers, which stay valid because string literals live as
// long as the program.
const char *const set_fields[] = {
	"rx_fod_data_config[0]", "rx_fod_data_config[1]", "rx_fod_data_config[2]",
	"rx_fod_data_config[3]", "rx_fod_data_config[4]", "rx_fod_data_config[5]",
	"rx_fod_data_config[6]", "rx_fod_data_config[7]", "rx_fod_data_config[8]",
};

// A word row has a null after, so a read order limited to unchained properties still holds all the
// word properties.
layout_row word(const char *field, size_t off, const char *prop, uint32_t def, int read)
{
	return { field, off, 4, layout_kind::word, prop, def, read, nullptr, 0, nullptr };
}

// With a null prop and read 0 the row describes an array no property fills, as rx_ldo_cfg_12v
// does; it still takes up its place in the block.
layout_row bytes(const char *field, size_t off, size_t size, const char *prop, int read,
		 const char *after)
{
	return { field, off, size, layout_kind::bytes, prop, 0, read, after, 0, nullptr };
}

// RX FOD set i: read right after the basic thresholds, each only after the one before it.
layout_row set(int i, size_t off, const char *prop, const char *after)
{
	// The read number follows from i: set 0 gets 2010 and set 8 gets 2090. The 31 bytes are the
	// index byte and 30 data bytes, so set i starts at 316 + 31 * i, and set 8 at 564 ends at 595.
	return { set_fields[i], off, 31, layout_kind::set, prop, 0, 2010 + 10 * i, after, 31, nullptr };
}

// The number of records is size / record and is not stored: 48 / 16 gives 3 for temp_para, 360 /
// 24 gives 15 for multi_tx_config.
layout_row records(const char *field, size_t off, size_t size, const char *prop, int read,
		   size_t record, const char *const *members)
{
	return { field, off, size, layout_kind::records, prop, 0, read, nullptr, record, members };
}

layout_row gap(size_t off, size_t size)
{
	// The null property keeps a gap out of the read orders. Gaps share one field name, so only the
	// offset tells them apart.
	return { "gap", off, size, layout_kind::gap, nullptr, 0, 0, nullptr, 0, nullptr };
}
} // namespace

// The table is built on the first call, so callers in other source files don't depend on the order
// of static initialisation. It is const and never rebuilt, which keeps pointers to its rows valid.
const std::vector<layout_row> &layout_rows()
{
	// Each row must start where the one before it ends: dummy_config at 1096 takes 7 bytes, so the
	// last gap starts at 1103. A new or resized field therefore shifts the offsets of the rows
	// after it.
	static const std::vector<layout_row> rows = {
	bytes("rx_ldo_cfg_5v", 0, 8, "rx_ldo_cfg_5v", 4010, nullptr),
	bytes("rx_ldo_cfg_9v", 8, 8, "rx_ldo_cfg_9v", 4020, "rx_ldo_cfg_5v"),
	bytes("rx_ldo_cfg_12v", 16, 8, nullptr, 0, nullptr),
	bytes("rx_ldo_cfg_sc", 24, 8, "rx_ldo_cfg_sc", 4030, "rx_ldo_cfg_9v"),
	word("tx_q_limit", 32, "tx_q_limit", 0, 10010),
	word("tx_fod_en", 36, "tx_fod_en", 0, 10020),
	word("tx_fod_fop", 40, "tx_fod_fop_th", 1300, 10030),
	word("tx_fod_lv_cur", 44, "tx_fod_lv_cur", 1050, 10040),
	word("tx_fod_hv_cur", 48, "tx_fod_hv_cur", 800, 10050),
	word("tx_fod_voltage", 52, "tx_fod_voltage", 7000, 10060),
	word("tx_fod_trig_cnt", 56, "tx_fod_trig_cnt", 5, 10070),
	word("tx_fod_pre_trig_cnt", 60, "tx_fod_pre_trig_cnt", 3, 10080),
	bytes("tx_fod_th", 64, 16, "tx_fod_th", 10090, nullptr),
	word("rx_ss_good_lth", 80, "rx_ss_good_lth", 110, 1010),
	word("product_isolation", 84, "product_isolation", 0, 1030),
	word("full_bridge_ith", 88, "full_bridge_ith", 200, 1020),
	word("tx_ping_ocp_th", 92, "tx_ping_ocp_th", 2500, 1040),
	word("gpio_en_type", 96, "gpio_en_type", 0, 5010),
	word("gpio_en", 100, "gpio_en", 0, 5020),
	word("gpio_en_pmic_index", 104, "gpio_en_pmic_index", 0, 5030),
	word("gpio_en_valid_val", 108, "gpio_en_valid_val", 0, 5040),
	word("gpio_en_vol_src_type", 112, "gpio_en_vol_src_type", 0, 5050),
	word("gpio_sleep_en_type", 116, "gpio_sleep_en_type", 0, 5060),
	word("gpio_sleep_en", 120, "gpio_sleep_en", 0, 5070),
	word("gpio_sleep_en_pmic_index", 124, "gpio_sleep_en_pmic_index", 0, 5080),
	word("gpio_sleep_en_vol_src_type", 128, "gpio_sleep_en_vol_src_type", 0, 5090),
	word("gpio_pwr_good_type", 132, "gpio_pwr_good_type", 0, 5100),
	word("gpio_pwr_good", 136, "gpio_pwr_good", 0, 5110),
	word("gpio_pwr_good_pmic_index", 140, "gpio_pwr_good_pmic_index", 0, 5120),
	word("gpio_pwr_good_vol_src_type", 144, "gpio_pwr_good_vol_src_type", 0, 5130),
	word("i2c_instance", 148, "i2c_instance", 0, 5140),
	word("i2c_reg", 152, "i2c_reg", 0, 5150),
	word("irq_type", 156, "irq_type", 0, 5160),
	word("irq_pmic_index", 160, "irq_pmic_index", 0, 5170),
	word("irq_slave_id", 164, "irq_slave_id", 0, 5180),
	word("irq_base_reg", 168, "irq_base_reg", 0, 5190),
	word("irq_pim_mask", 172, "irq_pim_mask", 0, 5200),
	word("irq_gpio_num", 176, "irq_gpio_num", 0, 5210),
	word("irq_power_source", 180, "irq_power_source", 0, 5220),
	word("enhance_ping_irq_type", 184, "enhance_ping_irq_type", 0, 5230),
	word("enhance_ping_irq_pmic_index", 188, "enhance_ping_irq_pmic_index", 0, 5240),
	word("enhance_ping_irq_slave_id", 192, "enhance_ping_irq_slave_id", 0, 5250),
	word("enhance_ping_irq_base_reg", 196, "enhance_ping_irq_base_reg", 0, 5260),
	word("enhance_ping_irq_pim_mask", 200, "enhance_ping_irq_pim_mask", 0, 5270),
	word("enhance_ping_irq_gpio_num", 204, "enhance_ping_irq_gpio_num", 0, 5280),
	word("enhance_ping_irq_power_source", 208, "enhance_ping_irq_power_source", 0, 5290),
	records("temp_para", 212, 48, "rx_temp_para", 7010, 16, temp_members),
	records("time_para", 260, 56, "rx_time_para", 8010, 8, time_members),
	set(0, 316, "rx_fod_5v_5v_common", nullptr),
	set(1, 347, "rx_fod_9v_5v_common", "rx_fod_5v_5v_common"),
	set(2, 378, "rx_fod_9v_5v_tq57n", "rx_fod_9v_5v_common"),
	set(3, 409, "rx_fod_9v_5v_rz19k", "rx_fod_9v_5v_tq57n"),
	set(4, 440, "rx_fod_15v_9v_common", "rx_fod_9v_5v_rz19k"),
	set(5, 471, "rx_fod_15v_9v_tq57n", "rx_fod_15v_9v_common"),
	set(6, 502, "rx_fod_20v_15v_common", "rx_fod_15v_9v_tq57n"),
	set(7, 533, "rx_fod_20v_15v_ve741", "rx_fod_20v_15v_common"),
	set(8, 564, "rx_fod_20v_15v_tq57n", "rx_fod_20v_15v_ve741"),
	gap(595, 1),
	records("multi_tx_config", 596, 360, "fod_para_group", 3010, 24, group_members),
	bytes("rx_epp_cail_ploss", 956, 30, "rx_epp_cail_ploss", 9010, nullptr),
	bytes("rx_epp_pt_ploss", 986, 30, "rx_epp_pt_ploss", 9020, nullptr),
	records("mode_cfg_para", 1016, 80, "rx_mode_cfg_para", 11010, 8, mode_members),
	bytes("dummy_config", 1096, 7, "dummy_config", 6010, nullptr),
	gap(1103, 1),
	};
	return rows;
}

void PrintTo(const layout_row &r, std::ostream *os)
{
	*os << (r.property ? r.property : r.field) << "@" << r.offset;
}

size_t layout_block_size()
{
	// Right only while the table is in block order and ends with the block's last byte, padding
	// included: 1103 + 1 gives 1104.
	const layout_row &last = layout_rows().back();
	return last.offset + last.size;
}

// Returns copies in block order. Each word row names a property, so callers may use it without a
// null check.
std::vector<layout_row> word_layout_rows()
{
	std::vector<layout_row> out;
	for (const layout_row &r : layout_rows())
		if (r.kind == layout_kind::word)
			out.push_back(r);
	return out;
}

std::vector<layout_row> set_layout_rows()
{
	std::vector<layout_row> out;
	for (const layout_row &r : layout_rows())
		if (r.kind == layout_kind::set)
			out.push_back(r);
	return out;
}

// Ranges are half open: 594 belongs to the last RX FOD set, 595 to the gap after it, and 1104
// gives null. The pointer refers to the shared table, so the caller must not free it.
const layout_row *layout_row_at(size_t off)
{
	for (const layout_row &r : layout_rows())
		if (off >= r.offset && off < r.offset + r.size)
			return &r;
	return nullptr;
}

std::vector<std::string> properties_in_read_order(bool only_unchained)
{
	std::vector<const layout_row *> rows;
	// Rows without a property are skipped first. With only_unchained, a row that has an after is
	// dropped too, leaving one LDO array and one RX FOD set, the heads of their chains.
	for (const layout_row &r : layout_rows())
		if (r.property && (!only_unchained || !r.after))
			rows.push_back(&r);
	// Block order is not read order: product_isolation at 84 has read 1030, while full_bridge_ith
	// at 88 has 1020 and so comes first. Equal numbers would keep their block order.
	std::stable_sort(rows.begin(), rows.end(),
		  [](const layout_row *a, const layout_row *b) { return a->read < b->read; });
	std::vector<std::string> out;
	for (const layout_row *r : rows)
		out.push_back(r->property);
	return out;
}
