// The block's layout as data: the property-filled fields from the catalogue of
// the node's properties, records and the never-filled parts from the public
// header's own offsets; and the leaves and value texts that decode and diff share.
#include "block_fields.h"
#include "tools/hex_text.h"

#include "qv7042_adsp/qv7042_props.h"

#include <algorithm>
#include <cstdio>
#include <cstddef>
#include <cstring>

namespace {
using cfg = qv7042_adsp_config;

// field_desc keeps offsets and sizes as unsigned, so the size_t from offsetof is narrowed here
// once.
#define OFF(type, f) (unsigned)offsetof(type, f)
// The null pointer is never dereferenced, since sizeof does not evaluate its operand.
#define SZ(type, f) (unsigned)sizeof(((type *)nullptr)->f)

// Indexed by slot: add_leaves builds a path and decode a JSON key from entry i, so the order must
// follow the slot numbers. Too few names would still compile and leave null entries at the end.
const char *const dummy_slot_names[QV7042_DUMMY_LOAD_CONFIG_MAX] = {
	"QV7042_DUMMY_LOAD_CONFIG_SSP",     "QV7042_DUMMY_LOAD_CONFIG_NOMOD_B",
	"QV7042_DUMMY_LOAD_CONFIG_MOD_B",   "QV7042_DUMMY_LOAD_CONFIG_NOMOD",
	"QV7042_DUMMY_LOAD_CONFIG_MOD",     "QV7042_DUMMY_LOAD_CONFIG_NOMOD_NOIOUT",
	"QV7042_DUMMY_LOAD_CONFIG_NOIOUT",
};

// Word c - 1 of a group's rx_fod holds column c of wls_rx_fod_small_coil_info.
const char *const *group_column_names()
{
	// Static because the returned pointer is kept in the field table; a second call would only
	// write the same names again.
	static const char *names[QV7042_FOD_COLUMN_COUNT];
	for (unsigned c = 0; c < QV7042_FOD_COLUMN_COUNT; c++)
		names[c] = qv7042_fod_columns[c].enumerator;
	return names;
}

field_desc scalar(const char *name, unsigned off, unsigned size, field_type t, const char *prop,
		  const char *group = nullptr)
{
	// The element count follows from the size: 12 bytes of a 4-byte type give 3 elements. The
	// division drops a remainder, so size has to be a multiple of the element size.
	return { name, off, size, t, size / scalar_size(t), nullptr, nullptr, group, prop };
}

field_desc bytes(const char *name, unsigned off, unsigned size, const char *prop,
		 const char *group = nullptr)
{
	// Count is the number of bytes, yet add_leaves tests the type first and makes one leaf of the
	// whole array.
	return { name, off, size, field_type::bytes, size, nullptr, nullptr, group, prop };
}

field_desc gap(unsigned off, unsigned size)
{
	// Every gap has the same name here; add_leaves tells those of the block apart by their offset.
	return { "gap", off, size, field_type::gap, size, nullptr, nullptr, nullptr, nullptr };
}

// Member offsets in the record layouts count from the start of the record, and add_leaves and
// field_json add the record's own start. Members name no property, because that is kept on the
// block field that holds the records.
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

// The first byte after the one-byte ask_mode_cfg. Were that member at offset 4 of an 8-byte
// record, the gap would start at 5 and cover 3 bytes. It is listed as a member so that the leaves
// still cover the whole record.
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

field_desc group_rx_fod()
{
	field_desc f = scalar("rx_fod", OFF(qv7042_fod_para_group_config, rx_fod),
			      SZ(qv7042_fod_para_group_config, rx_fod), field_type::set_word, nullptr);
	// scalar() takes no labels, so they are set afterwards. add_leaves and field_json read one
	// label per element, so the array must hold as many names as the field has words.
	f.labels = group_column_names();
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

field_desc records(const char *name, unsigned off, unsigned size, const record_layout &r,
		   const char *prop, const char *group, const char *const *labels = nullptr)
{
	// Keeps the address of r, not a copy, so r must live as long as the table; the layouts above
	// are namespace-scope constants. The record count is the region's size divided by the
	// record's.
	return { name, off, size, field_type::records, size / r.size, &r, labels, group, prop };
}

// Headings of the runs of fields in the text form, by the field that starts the run.
// Decode's sections: one per step of the parse, in the catalogue's step order,
// started by the first field of a step in block order (a field no property
// fills stays in the section before it). The wiring step's fields are many, so
// its lines have headings of their own instead.
const char *const step_headings[] = {
	"basic thresholds",                    // QV7042_STEP_BASIC_PARA
	"RX FOD sets",                         // QV7042_STEP_RX_FOD_PARA
	"FOD parameter groups",                // QV7042_STEP_RX_FOD_PARA_GROUP
	"LDO configuration",                   // QV7042_STEP_LDO_CFG
	nullptr,                               // QV7042_STEP_GPIO_IRQ_PARA: wiring_headings
	"dummy load",                          // QV7042_STEP_DUMMY_CONFIG
	"temperature steps (shared parser)",   // QV7042_STEP_RX_TEMP_PARA
	"time steps (shared parser)",          // QV7042_STEP_RX_TIME_PARA
	"EPP power loss",                      // QV7042_STEP_EPP_PLOSS
	"TX FOD",                              // QV7042_STEP_TX_FOD_PARA
	"mode configurations (shared parser)", // QV7042_STEP_RX_MODE_CFG_PARA
};
// Checks the number of headings only. Their order matters as much, since make_block_fields indexes
// the array by step number.
static_assert(sizeof(step_headings) / sizeof(step_headings[0]) == QV7042_STEP_COUNT,
	      "every step of the catalogue needs its section heading");

// Matched by block field name, not by property name. Each entry names the first field of its run
// in block order; an entry that matches no field adds no heading.
const struct {
	const char *field, *heading;
} wiring_headings[] = {
	{ "gpio_en_type", "enable line" },
	{ "gpio_sleep_en_type", "sleep-enable line" },
	{ "gpio_pwr_good_type", "power-good line" },
	{ "i2c_instance", "I2C" },
	{ "irq_type", "interrupt" },
	{ "enhance_ping_irq_type", "enhanced-ping interrupt" },
};

// The step that fills a block field, or -1 for a field no property fills.
int step_of(const char *field)
{
	// Where several rows name the same field, the first one decides the step.
	for (const qv7042_prop &p : qv7042_props)
		if (strcmp(p.field, field) == 0)
			return p.step;
	return -1;
}

// The record layout of a string-list row's region.
const record_layout *layout_of(const char *field)
{
	// A new record type needs a row here as well as a layout above; without it field_of shows the
	// region as plain bytes.
	const struct {
		const char *field;
		const record_layout *layout;
	} layouts[] = {
		{ "temp_para", &temp_para_layout },
		{ "time_para", &time_para_layout },
		{ "mode_cfg_para", &mode_cfg_para_layout },
		{ "multi_tx_config", &fod_para_group_layout },
	};
	for (const auto &l : layouts)
		if (strcmp(l.field, field) == 0)
			return l.layout;
	return nullptr;
}

// The field a catalogue row fills.
field_desc field_of(const qv7042_prop &p)
{
	switch (p.kind) {
	case QV7042_PROP_U32:
		// Both types are 4 bytes wide, so signedness changes how the value is shown but not the
		// element count.
		return scalar(p.field, p.offset, p.size, p.is_signed ? field_type::i32 : field_type::u32,
			      p.name);
	case QV7042_PROP_U8_ARRAY:
		// Typed as u8 rather than bytes, so that each slot becomes a leaf with its own name and
		// diff can report a single slot.
		if (strcmp(p.field, "dummy_config") == 0) {
			field_desc dummy = scalar(p.field, p.offset, p.size, field_type::u8, p.name);
			dummy.labels = dummy_slot_names;
			return dummy;
		}
		return bytes(p.field, p.offset, p.size, p.name);
	default: {
		const record_layout *r = layout_of(p.field);
		if (!r) {
			// A list whose region has no record layout here is shown as bytes.
			return bytes(p.field, p.offset, p.size, p.name);
		}
		return records(p.field, p.offset, p.size, *r, p.name, nullptr);
	}
	}
}

std::vector<field_desc> make_block_fields()
{
	std::vector<field_desc> f;
	// The rows of the RX FOD set step are left out because the record array added below covers
	// what they fill; listing both would name the same bytes twice.
	for (const qv7042_prop &p : qv7042_props)
		if (p.step != QV7042_STEP_RX_FOD_PARA)
			f.push_back(field_of(p));
	// The sets fill the entries of one record array, named by the set-name table.
	f.push_back(records("rx_fod_data_config", OFF(cfg, rx_fod_data_config),
			    SZ(cfg, rx_fod_data_config), rx_fod_data_layout, nullptr, nullptr,
			    g_qv7042_rx_fod_summary));
	// Filled by no property.
	f.push_back(bytes("rx_ldo_cfg_12v", OFF(cfg, rx_ldo_cfg_12v), SZ(cfg, rx_ldo_cfg_12v), nullptr));

	// The heading pass and the gap pass below both walk the fields by rising offset, while the
	// rows come in catalogue order with two fields appended at the end.
	std::sort(f.begin(), f.end(),
		  [](const field_desc &a, const field_desc &b) { return a.offset < b.offset; });
	// The step of the last field that had one. For steps 0, 0, -1, 0, 5 the headings go to the
	// first and the last field: the -1 leaves step at 0, so the field after it does not start the
	// section again.
	int step = -1;
	for (field_desc &x : f) {
		int s = step_of(x.name);
		if (s >= 0 && s != step)
			x.group = step_headings[s];
		step = s >= 0 ? s : step;
		// Runs after the step heading is set, so a wiring heading replaces it, or the null of the
		// wiring step.
		for (const auto &h : wiring_headings)
			if (strcmp(h.field, x.name) == 0)
				x.group = h.heading;
	}
	// What nothing covers is a gap.
	std::vector<field_desc> out;
	// The first byte not yet covered. With next at 10, a field of 4 bytes at offset 12 first gets
	// a gap of 2 bytes at 10, then moves next to 16.
	unsigned next = 0;
	for (const field_desc &x : f) {
		if (x.offset > next)
			out.push_back(gap(next, x.offset - next));
		out.push_back(x);
		// max keeps next from moving back when a field ends before an earlier one does.
		next = std::max(next, x.offset + x.size);
	}
	// The tail of the struct after the last field, so that the table reaches sizeof(cfg).
	if (next < sizeof(cfg))
		out.push_back(gap(next, (unsigned)sizeof(cfg) - next));
	return out;
}

void add_leaves(std::vector<block_leaf> &out, const field_desc &f, unsigned base,
		const std::string &prefix)
{
	// Calls itself for record members, with base as the record's offset in the block and prefix as
	// its path with the closing dot; at block level they are 0 and empty. A member at 8 in record
	// 2 of 40-byte records that start at 100 lands at 100 + 80 + 8 = 188.
	std::string path = prefix + f.name;
	unsigned off = base + f.offset;
	if (f.type == field_type::gap) {
		// A gap of the block is named by offset, as in "gap@10"; one inside a record already has a
		// distinct path from its prefix, as in "mode_cfg_para[1].gap".
		out.push_back({ prefix.empty() ? "gap@" + std::to_string(off) : path, off, f.size, f.type,
				"" });
		return;
	}
	if (f.type == field_type::records) {
		for (unsigned i = 0; i < f.count; i++) {
			std::string rp = path + "[" + std::to_string(i) + "].";
			// Marks where this record's leaves begin in out, so that the loop below labels these
			// and no earlier ones.
			size_t first = out.size();
			for (const field_desc &m : f.record->members)
				add_leaves(out, m, off + i * f.record->size, rp);
			// The record's name goes only to leaves without a label, so an element's own name is
			// kept.
			if (f.labels)
				for (size_t k = first; k < out.size(); k++)
					if (out[k].label.empty())
						out[k].label = f.labels[i];
		}
		return;
	}
	if (f.type == field_type::bytes || f.count == 1) {
		out.push_back({ path, off, f.size, f.type, "" });
		return;
	}
	unsigned es = scalar_size(f.type);
	for (unsigned i = 0; i < f.count; i++) {
		// Labelled u8 elements carry the name in the path, as in
		// "dummy_config.QV7042_DUMMY_LOAD_CONFIG_SSP". Other labelled elements keep the index
		// there, as in "rx_fod[1]", and have the name only in label.
		std::string ep = f.labels && f.type == field_type::u8
					 ? path + "." + f.labels[i]
					 : path + "[" + std::to_string(i) + "]";
		out.push_back({ ep, off + i * es, es, f.type, f.labels ? f.labels[i] : "" });
	}
}
} // namespace

unsigned scalar_size(field_type t)
{
	// The default also takes in records, for which 4 means nothing; records() divides by the
	// record's size instead.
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
	// Built once, on the first call. It uses the layouts above, which are set up during static
	// initialization, so it must not be called from another file's static initializer.
	static const std::vector<field_desc> fields = make_block_fields();
	return fields;
}

const std::vector<block_leaf> &block_leaves()
{
	// Built once and not changed afterwards, so the pointers to leaves that diff_blocks returns
	// stay valid.
	static const std::vector<block_leaf> leaves = [] {
		std::vector<block_leaf> out;
		for (const field_desc &f : block_fields())
			add_leaves(out, f, 0, "");
		return out;
	}();
	return leaves;
}

uint32_t block_u32(const unsigned char *b, unsigned off)
{
	// Put together byte by byte, so neither the host's byte order nor the alignment of off
	// matters: 2c 01 00 00 gives 300. There is no bounds check; the caller makes sure that four
	// bytes follow off.
	return (uint32_t)b[off] | (uint32_t)b[off + 1] << 8 | (uint32_t)b[off + 2] << 16 |
	       (uint32_t)b[off + 3] << 24;
}

const char *rx_fod_set_name(uint32_t i)
{
	// The index can come straight from a block's bytes, so it is checked before the table is read,
	// and callers must handle null.
	return i < RX_FOD_END ? g_qv7042_rx_fod_summary[i] : nullptr;
}

std::string leaf_text(const block_leaf &leaf, const unsigned char *b)
{
	char buf[64];
	switch (leaf.type) {
	case field_type::i32:
		// The cast brings back the sign: ff ff ff ff is shown as -1.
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
	default: {
		// Byte arrays and gaps end here; records do not, since add_leaves splits them into their
		// members' leaves.
		return hex_pairs(b + leaf.offset, leaf.size);
	}
	}
}
