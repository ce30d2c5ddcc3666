// The catalogue of the node's properties, built from its rows (qv7042_prop_rows.h),
// the RX FOD set names and the FOD columns: constant data only, checked against
// the block's declaration at build time.
#include "qv7042_props.h"

namespace {
// A row's field size, taken from the field's declared type: a word row accepts
// only a u32 or int field, a byte-array row only a u8 array, so a row naming the
// wrong kind of field does not compile.
template <typename T> struct qv7042_word_field;
template <> struct qv7042_word_field<u32> {
	static constexpr unsigned short size = 4;
	static constexpr u8 is_signed = 0;
};
template <> struct qv7042_word_field<int> {
	static constexpr unsigned short size = 4;
	static constexpr u8 is_signed = 1;
};

template <typename T> struct qv7042_byte_array;
template <size_t N> struct qv7042_byte_array<u8[N]> {
	static constexpr unsigned short size = N;
};

#define QV7042_OFFSET(field) (unsigned short)__builtin_offsetof(struct qv7042_adsp_config, field)
#define QV7042_TYPE(field) decltype(qv7042_adsp_config::field)

#define QV7042_U32(prop, field, def, step)                                                  \
	{ prop, #field, QV7042_OFFSET(field), qv7042_word_field<QV7042_TYPE(field)>::size, def, \
	  QV7042_PROP_U32, step, qv7042_word_field<QV7042_TYPE(field)>::is_signed }
#define QV7042_WIRE(field) QV7042_U32(#field, field, 0, QV7042_STEP_GPIO_IRQ_PARA)
#define QV7042_U8(prop, field, step)                                                 \
	{ prop, #field, QV7042_OFFSET(field), qv7042_byte_array<QV7042_TYPE(field)>::size, 0, \
	  QV7042_PROP_U8_ARRAY, step, 0 }
#define QV7042_LIST(prop, field, step) \
	{ prop, #field, QV7042_OFFSET(field), sizeof(QV7042_TYPE(field)), 0, QV7042_PROP_STRINGS, step, 0 }

// One text per set, so the name table and the set rows hold the very same strings.
#define QV7042_SET_TEXT(gear, name) constexpr char gear##_text[] = name;
QV7042_RX_FOD_SETS(QV7042_SET_TEXT)

#define QV7042_SET(gear, name)                                                                 \
	{ gear##_text, "rx_fod_data_config", QV7042_OFFSET(rx_fod_data_config[gear].rx_fod),      \
	  qv7042_byte_array<decltype(qv7042_rx_fod_data_config::rx_fod)>::size, 0,                 \
	  QV7042_PROP_U8_ARRAY, QV7042_STEP_RX_FOD_PARA, 0 },
} // namespace

#define QV7042_SET_NAME(gear, name) gear##_text,
constexpr const char *g_qv7042_rx_fod_summary[RX_FOD_END] = { QV7042_RX_FOD_SETS(QV7042_SET_NAME) };

constexpr qv7042_prop qv7042_props[QV7042_PROP_COUNT] = {
#include "qv7042_prop_rows.h"
};

// The pair of a column is its enumerator's tail in lower case (checked below).
#define QV7042_COLUMN(upper, lower) { "SC_RX_FOD_" #upper, "RX_FOD_" #upper, #lower }
constexpr qv7042_fod_column qv7042_fod_columns[QV7042_FOD_COLUMN_COUNT] = {
	QV7042_COLUMN(5V_5V, 5v_5v),
	QV7042_COLUMN(9V_5V, 9v_5v),
	QV7042_COLUMN(15V_9V, 15v_9v),
	QV7042_COLUMN(20V_15V, 20v_15v),
};

namespace {
constexpr bool is_lower_case_of(const char *upper, const char *lower)
{
	for (; *upper || *lower; upper++, lower++) {
		char c = (*upper >= 'A' && *upper <= 'Z') ? (char)(*upper - 'A' + 'a') : *upper;
		if (c != *lower)
			return false;
	}
	return true;
}

struct rx_fod_set_check {
	int gear;
	const char *enumerator;
	const char *name;
};

#define QV7042_RX_FOD_CHECK(gear, name) { gear, #gear, name },
constexpr rx_fod_set_check rx_fod_set_checks[] = { QV7042_RX_FOD_SETS(QV7042_RX_FOD_CHECK) };

constexpr bool rx_fod_sets_match_enum()
{
	int i = 0;
	for (const rx_fod_set_check &c : rx_fod_set_checks) {
		if (c.gear != i++ || !is_lower_case_of(c.enumerator, c.name))
			return false;
	}
	return i == RX_FOD_END;
}

// Every step's rows stand together, steps in order, and the set rows are the
// name table's own strings in index order.
constexpr bool rows_grouped_by_step()
{
	int step = 0, set = 0;
	for (const qv7042_prop &p : qv7042_props) {
		if (p.step < step || p.step >= QV7042_STEP_COUNT || !p.name || !p.field || !p.size)
			return false;
		step = p.step;
		if (p.step == QV7042_STEP_RX_FOD_PARA && g_qv7042_rx_fod_summary[set++] != p.name)
			return false;
	}
	return set == RX_FOD_END;
}

constexpr bool columns_match_their_pairs()
{
	for (const qv7042_fod_column &c : qv7042_fod_columns)
		if (!is_lower_case_of(c.log_name + 7, c.pair))
			return false;
	return true;
}
} // namespace

static_assert(rx_fod_sets_match_enum(),
	      "the RX FOD name table must follow qv7042_rx_fod_tx_gear, one lower-case name per set");
static_assert(rows_grouped_by_step(), "catalogue rows must come step by step, in step order");
static_assert(columns_match_their_pairs(), "a column's pair is its name in lower case");

namespace {
// Where each step's rows begin and how many there are, worked out when the
// module is built: every step looks its rows up on every parse.
struct qv7042_step_rows {
	unsigned char first[QV7042_STEP_COUNT];
	unsigned char count[QV7042_STEP_COUNT];
};

constexpr qv7042_step_rows qv7042_index_steps()
{
	qv7042_step_rows ix{};

	for (int s = 0; s < QV7042_STEP_COUNT; s++)
		ix.first[s] = QV7042_PROP_COUNT;
	for (int i = 0; i < QV7042_PROP_COUNT; i++) {
		int s = qv7042_props[i].step;
		if (ix.count[s]++ == 0)
			ix.first[s] = (unsigned char)i;
	}
	return ix;
}

constexpr qv7042_step_rows qv7042_steps = qv7042_index_steps();
static_assert(QV7042_PROP_COUNT < 256, "a step's first row must fit its byte");
} // namespace

extern "C" const struct qv7042_prop *qv7042_props_of_step(enum qv7042_prop_step step,
							 unsigned int *count)
{
	if (count)
		*count = qv7042_steps.count[step];
	return qv7042_props + qv7042_steps.first[step];
}
