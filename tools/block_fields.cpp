// The block's layout as data, built from the public header's own offsets, and
// the leaves and value texts that decode and diff share.
#include "block_fields.h"

#include "../qv7042_adsp/qv7042_dev_info.h"

#include <cstdio>
#include <cstddef>

namespace {
using cfg = qv7042_adsp_config;

// Offsets and sizes come from the compiler, so a field that moves in the header moves here too.
// The literal sizes in this table, such as the 4 passed for an i32, do not follow and must be kept
// in step by hand.
#define OFF(type, f) (unsigned)offsetof(type, f)
// The operand of sizeof is not evaluated, so the null pointer is never dereferenced.
#define SZ(type, f) (unsigned)sizeof(((type *)nullptr)->f)
#define COUNT(type, f, elem) (SZ(type, f) / (unsigned)sizeof(elem))

// Entry i names byte i of dummy_config, so the order is that of the slots. add_leaves builds a
// std::string from each entry, so a slot added to the enum needs its name here: a missing one
// would be a null pointer.
const char *const dummy_slot_names[QV7042_DUMMY_LOAD_CONFIG_MAX] = {
	"QV7042_DUMMY_LOAD_CONFIG_SSP",     "QV7042_DUMMY_LOAD_CONFIG_NOMOD_B",
	"QV7042_DUMMY_LOAD_CONFIG_MOD_B",   "QV7042_DUMMY_LOAD_CONFIG_NOMOD",
	"QV7042_DUMMY_LOAD_CONFIG_MOD",     "QV7042_DUMMY_LOAD_CONFIG_NOMOD_NOIOUT",
	"QV7042_DUMMY_LOAD_CONFIG_NOIOUT",
};

// Word c - 1 of a group's rx_fod holds column c of wls_rx_fod_small_coil_info.
const char *const group_column_names[SC_TX_INFO_TOTAL - 1] = {
	"SC_RX_FOD_5V_5V", "SC_RX_FOD_9V_5V", "SC_RX_FOD_15V_9V", "SC_RX_FOD_20V_15V"
};

// The element count is derived, not passed: 16 bytes of set_word give 16 / 4 = 4 elements, one
// byte of u8 gives 1. prop is the property that fills the field, or null when no single one does.
field_desc scalar(const char *name, unsigned off, unsigned size, field_type t, const char *prop,
		  const char *group = nullptr)
{
	return { name, off, size, t, size / scalar_size(t), nullptr, nullptr, group, prop };
}

// The whole array is one field whose count is its length in bytes; add_leaves keeps it as a single
// leaf.
field_desc bytes(const char *name, unsigned off, unsigned size, const char *prop,
		 const char *group = nullptr)
{
	return { name, off, size, field_type::bytes, size, nullptr, nullptr, group, prop };
}

// Padding is described like any other field, so that its bytes get a leaf and a text too. It has
// no property, so no finding is ever tied to it through fields_of.
field_desc gap(unsigned off, unsigned size)
{
	return { "gap", off, size, field_type::gap, size, nullptr, nullptr, nullptr, nullptr };
}

const record_layout temp_para_layout = {
	"wlc_temp_para",
	sizeof(wlc_temp_para),
	{
		scalar("temp_lth", OFF(wlc_temp_para, temp_lth), 4, field_type::i32, nullptr),
		scalar("temp_hth", OFF(wlc_temp_para, temp_hth), 4, field_type::i32, nullptr),
		scalar("iout_max", OFF(wlc_temp_para, iout_max), 4, field_type::i32, nullptr),
		scalar("temp_back", OFF(wlc_temp_para, temp_back), 4, field_type::i32, nullptr),
	},
};

const record_layout time_para_layout = {
	"wlc_time_para",
	sizeof(wlc_time_para),
	{
		scalar("time_th", OFF(wlc_time_para, time_th), 4, field_type::i32, nullptr),
		scalar("iout_max", OFF(wlc_time_para, iout_max), 4, field_type::i32, nullptr),
	},
};

// The first byte after the one-byte ask_mode_cfg. If that member sits at offset 4 of an 8-byte
// struct, the gap starts at 5 and is 8 - 5 = 3 bytes long.
const unsigned mode_gap_off = OFF(wlc_mode_cfg_para, ask_mode_cfg) + 1;
const record_layout mode_cfg_para_layout = {
	"wlc_mode_cfg_para",
	sizeof(wlc_mode_cfg_para),
	{
		scalar("vout", OFF(wlc_mode_cfg_para, vout), 4, field_type::i32, nullptr),
		scalar("ask_mode_cfg", OFF(wlc_mode_cfg_para, ask_mode_cfg), 1, field_type::u8, nullptr),
		gap(mode_gap_off, (unsigned)sizeof(wlc_mode_cfg_para) - mode_gap_off),
	},
};

const record_layout rx_fod_data_layout = {
	"qv7042_rx_fod_data_config",
	sizeof(qv7042_rx_fod_data_config),
	{
		scalar("index", OFF(qv7042_rx_fod_data_config, index), 1, field_type::u8, nullptr),
		bytes("rx_fod", OFF(qv7042_rx_fod_data_config, rx_fod),
		      SZ(qv7042_rx_fod_data_config, rx_fod), nullptr),
	},
};

// Labels are not a parameter of scalar, so they are set afterwards. Each label ends up on the leaf
// of its word, where the group check takes the column's name from.
field_desc group_rx_fod()
{
	field_desc f = scalar("rx_fod", OFF(qv7042_fod_para_group_config, rx_fod),
			      SZ(qv7042_fod_para_group_config, rx_fod), field_type::set_word, nullptr);
	f.labels = group_column_names;
	return f;
}

const record_layout fod_para_group_layout = {
	"qv7042_fod_para_group_config",
	sizeof(qv7042_fod_para_group_config),
	{
		scalar("tx_version", OFF(qv7042_fod_para_group_config, tx_version), 4,
		       field_type::version, nullptr),
		scalar("reserved", OFF(qv7042_fod_para_group_config, reserved), 4, field_type::u32,
		       nullptr),
		group_rx_fod(),
	},
};

// The field keeps the address of r, so a layout must live as long as the table; those above have
// static storage. The count is a whole division: 80 bytes of 16-byte records give 5.
field_desc records(const char *name, unsigned off, unsigned size, const record_layout &r,
		   const char *prop, const char *group, const char *const *labels = nullptr)
{
	return { name, off, size, field_type::records, size / r.size, &r, labels, group, prop };
}

// The struct member and the property are named apart because they can differ: tx_fod_fop is filled
// by tx_fod_fop_th. The ## before __VA_ARGS__ drops the comma when no group is given.
#define I32(f, prop, ...) scalar(#f, OFF(cfg, f), 4, field_type::i32, prop, ##__VA_ARGS__)
// Here the property has the member's own name, so only the member is passed.
#define U32(f, ...) scalar(#f, OFF(cfg, f), 4, field_type::u32, #f, ##__VA_ARGS__)
#define BYTES(f, prop, ...) bytes(#f, OFF(cfg, f), SZ(cfg, f), prop, ##__VA_ARGS__)

// A group title is given on the first field of a run and left null on those that follow.
// rx_fod_data_config has no property of its own: its labels are the set names, and fields_of
// matches a property against them to find the record.
std::vector<field_desc> make_block_fields()
{
	field_desc dummy = scalar("dummy_config", OFF(cfg, dummy_config), SZ(cfg, dummy_config),
				  field_type::u8, "dummy_config", "dummy load");
	dummy.labels = dummy_slot_names;

	// Each gap runs from the end of one field to the start of the next, or to the end of the
	// struct. The subtraction is unsigned, so the fields must stand in that order in the header:
	// an end at 100 and a next start at 104 give 4 bytes.
	std::vector<field_desc> f = {
		BYTES(rx_ldo_cfg_5v, "rx_ldo_cfg_5v", "LDO configuration"),
		BYTES(rx_ldo_cfg_9v, "rx_ldo_cfg_9v"),
		BYTES(rx_ldo_cfg_12v, nullptr),
		BYTES(rx_ldo_cfg_sc, "rx_ldo_cfg_sc"),
		I32(tx_q_limit, "tx_q_limit", "TX FOD"),
		I32(tx_fod_en, "tx_fod_en"),
		I32(tx_fod_fop, "tx_fod_fop_th"),
		I32(tx_fod_lv_cur, "tx_fod_lv_cur"),
		I32(tx_fod_hv_cur, "tx_fod_hv_cur"),
		I32(tx_fod_voltage, "tx_fod_voltage"),
		I32(tx_fod_trig_cnt, "tx_fod_trig_cnt"),
		I32(tx_fod_pre_trig_cnt, "tx_fod_pre_trig_cnt"),
		BYTES(tx_fod_th, "tx_fod_th"),
		I32(rx_ss_good_lth, "rx_ss_good_lth", "basic thresholds"),
		I32(product_isolation, "product_isolation"),
		I32(full_bridge_ith, "full_bridge_ith"),
		I32(tx_ping_ocp_th, "tx_ping_ocp_th"),
		U32(gpio_en_type, "enable line"),
		U32(gpio_en),
		U32(gpio_en_pmic_index),
		U32(gpio_en_valid_val),
		U32(gpio_en_vol_src_type),
		U32(gpio_sleep_en_type, "sleep-enable line"),
		U32(gpio_sleep_en),
		U32(gpio_sleep_en_pmic_index),
		U32(gpio_sleep_en_vol_src_type),
		U32(gpio_pwr_good_type, "power-good line"),
		U32(gpio_pwr_good),
		U32(gpio_pwr_good_pmic_index),
		U32(gpio_pwr_good_vol_src_type),
		U32(i2c_instance, "I2C"),
		U32(i2c_reg),
		U32(irq_type, "interrupt"),
		U32(irq_pmic_index),
		U32(irq_slave_id),
		U32(irq_base_reg),
		U32(irq_pim_mask),
		U32(irq_gpio_num),
		U32(irq_power_source),
		U32(enhance_ping_irq_type, "enhanced-ping interrupt"),
		U32(enhance_ping_irq_pmic_index),
		U32(enhance_ping_irq_slave_id),
		U32(enhance_ping_irq_base_reg),
		U32(enhance_ping_irq_pim_mask),
		U32(enhance_ping_irq_gpio_num),
		U32(enhance_ping_irq_power_source),
		records("temp_para", OFF(cfg, temp_para), SZ(cfg, temp_para), temp_para_layout,
			"rx_temp_para", "temperature steps (shared parser)"),
		records("time_para", OFF(cfg, time_para), SZ(cfg, time_para), time_para_layout,
			"rx_time_para", "time steps (shared parser)"),
		records("rx_fod_data_config", OFF(cfg, rx_fod_data_config),
			SZ(cfg, rx_fod_data_config), rx_fod_data_layout, nullptr, "RX FOD sets",
			g_qv7042_rx_fod_summary),
		gap(OFF(cfg, rx_fod_data_config) + SZ(cfg, rx_fod_data_config),
		    OFF(cfg, multi_tx_config) - OFF(cfg, rx_fod_data_config) - SZ(cfg, rx_fod_data_config)),
		records("multi_tx_config", OFF(cfg, multi_tx_config), SZ(cfg, multi_tx_config),
			fod_para_group_layout, "fod_para_group", "FOD parameter groups"),
		BYTES(rx_epp_cail_ploss, "rx_epp_cail_ploss", "EPP power loss"),
		BYTES(rx_epp_pt_ploss, "rx_epp_pt_ploss"),
		records("mode_cfg_para", OFF(cfg, mode_cfg_para), SZ(cfg, mode_cfg_para),
			mode_cfg_para_layout, "rx_mode_cfg_para", "mode configurations (shared parser)"),
		dummy,
		gap(OFF(cfg, dummy_config) + SZ(cfg, dummy_config),
		    (unsigned)sizeof(cfg) - OFF(cfg, dummy_config) - SZ(cfg, dummy_config)),
	};
	return f;
}

// Flattens one field into leaves with offsets from the start of the block. base is where the
// enclosing record starts and prefix is its path with a final dot, so the recursion yields paths
// such as multi_tx_config[1].rx_fod[0].
void add_leaves(std::vector<block_leaf> &out, const field_desc &f, unsigned base,
		const std::string &prefix)
{
	std::string path = prefix + f.name;
	unsigned off = base + f.offset;
	// Every gap has the same name, so one at the top level takes its offset to keep its path
	// unique. Inside a record the prefix already tells them apart.
	if (f.type == field_type::gap) {
		out.push_back({ prefix.empty() ? "gap@" + std::to_string(off) : path, off, f.size, f.type,
				"" });
		return;
	}
	if (f.type == field_type::records) {
		for (unsigned i = 0; i < f.count; i++) {
			std::string rp = path + "[" + std::to_string(i) + "].";
			// Marks where this record's leaves begin, so that the loop below labels those and not
			// the leaves of earlier records.
			size_t first = out.size();
			for (const field_desc &m : f.record->members)
				add_leaves(out, m, off + i * f.record->size, rp);
			// A leaf that already has a label from its own field keeps it; the record's label only
			// fills the empty ones.
			if (f.labels)
				for (size_t k = first; k < out.size(); k++)
					if (out[k].label.empty())
						out[k].label = f.labels[i];
		}
		return;
	}
	// A byte array stays one leaf whatever its length, and a single element gets no [0] in its
	// path.
	if (f.type == field_type::bytes || f.count == 1) {
		out.push_back({ path, off, f.size, f.type, "" });
		return;
	}
	unsigned es = scalar_size(f.type);
	for (unsigned i = 0; i < f.count; i++) {
		// Labelled u8 elements are addressed by name, as in
		// dummy_config.QV7042_DUMMY_LOAD_CONFIG_SSP. Others keep the index in the path and carry
		// the label beside it; leaf_at is called with paths of that indexed form.
		std::string ep = f.labels && f.type == field_type::u8
					 ? path + "." + f.labels[i]
					 : path + "[" + std::to_string(i) + "]";
		out.push_back({ ep, off + i * es, es, f.type, f.labels ? f.labels[i] : "" });
	}
}
} // namespace

// Also the divisor in scalar, so it must not return 0. A new type of another width needs a case of
// its own, since the default takes it for a 32-bit word.
unsigned scalar_size(field_type t)
{
	switch (t) {
	case field_type::u8:
	case field_type::bytes:
	case field_type::gap:
		return 1;
	default:
		return 4;
	}
}

const std::vector<field_desc> &block_fields()
{
	// Built on the first call and kept until exit, so references and pointers into it stay valid.
	static const std::vector<field_desc> fields = make_block_fields();
	return fields;
}

const std::vector<block_leaf> &block_leaves()
{
	// leaf_at keeps pointers to these elements, so the vector must not change once built.
	static const std::vector<block_leaf> leaves = [] {
		std::vector<block_leaf> out;
		for (const field_desc &f : block_fields())
			add_leaves(out, f, 0, "");
		return out;
	}();
	return leaves;
}

// Assembles a little-endian word byte by byte, so neither alignment nor the host's byte order
// matters: 66 88 00 00 gives 0x8866. The caller must make sure that off + 3 is inside the block.
uint32_t block_u32(const unsigned char *b, unsigned off)
{
	return (uint32_t)b[off] | (uint32_t)b[off + 1] << 8 | (uint32_t)b[off + 2] << 16 |
	       (uint32_t)b[off + 3] << 24;
}

// An index outside the table gives null, which callers must test before using the name.
const char *rx_fod_set_name(uint32_t i)
{
	return i < RX_FOD_END ? g_qv7042_rx_fod_summary[i] : nullptr;
}

// b must point to the start of the block, because leaf offsets are absolute even for members of
// records.
std::string leaf_text(const block_leaf &leaf, const unsigned char *b)
{
	char buf[64];
	switch (leaf.type) {
	case field_type::i32:
		snprintf(buf, sizeof(buf), "%d", (int32_t)block_u32(b, leaf.offset));
		return buf;
	case field_type::u32:
		snprintf(buf, sizeof(buf), "%u", block_u32(b, leaf.offset));
		return buf;
	case field_type::u8:
		snprintf(buf, sizeof(buf), "%u", b[leaf.offset]);
		return buf;
	case field_type::version:
		snprintf(buf, sizeof(buf), "0x%x", block_u32(b, leaf.offset));
		return buf;
	case field_type::set_word: {
		uint32_t v = block_u32(b, leaf.offset);
		const char *name = rx_fod_set_name(v);
		snprintf(buf, sizeof(buf), "%u (%s)", v, name ? name : "no such set");
		return buf;
	}
	// Byte arrays and gaps are written as hex pairs with a space before each but the first, such
	// as "0a ff".
	default: {
		std::string s;
		for (unsigned i = 0; i < leaf.size; i++) {
			snprintf(buf, sizeof(buf), "%s%02x", i ? " " : "", b[leaf.offset + i]);
			s += buf;
		}
		return s;
	}
	}
}
