/* The chip node's properties as one table (name, block field, offset, size,
 * default, the step that reads it), beside the RX FOD set names, the four FOD
 * columns and the lowest refused TX version. C-compatible constant data: the
 * module's steps walk it, and so do the host tool, the fuzzers and the binding check.
 * The rows themselves are written in qv7042_prop_rows.h. */
#ifndef QV7042_PROPS_H
#define QV7042_PROPS_H

#include "qv7042_adsp.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The tag every log line carries and every property reader is given. */
#define QV7042_LOG_TAG_TEXT "wireless_qv7042_dts"

/* Versions up to this one are refused by the ADSP firmware. */
#define QV7042_TX_VERSION_REJECT_MAX 0x8865

/* The steps of one parse that read properties, in the order they run. */
enum qv7042_prop_step {
	QV7042_STEP_BASIC_PARA,         /* qv7042_parse_basic_para */
	QV7042_STEP_RX_FOD_PARA,        /* qv7042_parse_rx_fod_para */
	QV7042_STEP_RX_FOD_PARA_GROUP,  /* qv7042_parse_rx_fod_para_group */
	QV7042_STEP_LDO_CFG,            /* qv7042_parse_ldo_cfg */
	QV7042_STEP_GPIO_IRQ_PARA,      /* qv7042_parse_gpio_irq_para */
	QV7042_STEP_DUMMY_CONFIG,       /* qv7042_parse_dummy_config */
	QV7042_STEP_RX_TEMP_PARA,       /* adsp_wlc_parse_rx_temp_para (shared parser) */
	QV7042_STEP_RX_TIME_PARA,       /* adsp_wlc_parse_rx_time_para (shared parser) */
	QV7042_STEP_EPP_PLOSS,          /* qv7042_parse_epp_ploss */
	QV7042_STEP_TX_FOD_PARA,        /* qv7042_parse_tx_fod_para */
	QV7042_STEP_RX_MODE_CFG_PARA,   /* adsp_wlc_parse_rx_mode_cfg_para (shared parser) */
	QV7042_STEP_COUNT,
};

/* How a property is read. */
enum qv7042_prop_kind {
	QV7042_PROP_U32,      /* one 32-bit cell into a 4-byte field, else the default */
	QV7042_PROP_U8_ARRAY, /* exactly size bytes into a byte array, else nothing */
	QV7042_PROP_STRINGS,  /* a list of strings that its step turns into the region */
};

struct qv7042_prop {
	const char *name;  /* the property */
	const char *field; /* the block field it fills (the record array, for a set) */
	unsigned short offset; /* of that field in the block */
	unsigned short size;   /* bytes: 4 for a word, the bytes read for an array, the region's size */
	u32 def;           /* what a missing word leaves in its field; 0 for the other kinds */
	u8 kind;           /* enum qv7042_prop_kind */
	u8 step;           /* enum qv7042_prop_step */
	u8 is_signed;      /* a word whose field is an int */
};

/* The nine RX FOD sets in index order, with their property names; each name is
 * its enumerator's in lower case (checked in qv7042_props.cpp). */
#define QV7042_RX_FOD_SETS(X)                              \
	X(RX_FOD_5V_5V_COMMON, "rx_fod_5v_5v_common")     \
	X(RX_FOD_9V_5V_COMMON, "rx_fod_9v_5v_common")     \
	X(RX_FOD_9V_5V_TQ57N, "rx_fod_9v_5v_tq57n")       \
	X(RX_FOD_9V_5V_RZ19K, "rx_fod_9v_5v_rz19k")       \
	X(RX_FOD_15V_9V_COMMON, "rx_fod_15v_9v_common")   \
	X(RX_FOD_15V_9V_TQ57N, "rx_fod_15v_9v_tq57n")     \
	X(RX_FOD_20V_15V_COMMON, "rx_fod_20v_15v_common") \
	X(RX_FOD_20V_15V_VE741, "rx_fod_20v_15v_ve741")   \
	X(RX_FOD_20V_15V_TQ57N, "rx_fod_20v_15v_tq57n")

/* One enumerator per row of the catalogue, so the count is the rows' own. */
#define QV7042_U32(prop, field, def, step) QV7042_ROW_##field
#define QV7042_WIRE(field) QV7042_ROW_##field
#define QV7042_U8(prop, field, step) QV7042_ROW_##field
#define QV7042_LIST(prop, field, step) QV7042_ROW_##field
#define QV7042_SET(gear, name) QV7042_ROW_##gear,
enum qv7042_prop_row {
#include "qv7042_prop_rows.h"
	QV7042_PROP_COUNT
};
#undef QV7042_U32
#undef QV7042_WIRE
#undef QV7042_U8
#undef QV7042_LIST
#undef QV7042_SET

/* Every property of the node, in the order a parse reads them when all are present. */
extern const struct qv7042_prop qv7042_props[QV7042_PROP_COUNT];

/* The rows of one step, consecutive in qv7042_props; *count gets their number
 * (count may be null, for a step of one row). */
const struct qv7042_prop *qv7042_props_of_step(enum qv7042_prop_step step, unsigned int *count);

/* The nine RX FOD set names, in index order (qv7042_rx_fod_tx_gear). */
extern const char *const g_qv7042_rx_fod_summary[RX_FOD_END];

/* Columns SC_RX_FOD_5V_5V to SC_RX_FOD_20V_15V of "fod_para_group": entry c - 1 is
 * column c, and word c - 1 of a group's rx_fod in the block. */
struct qv7042_fod_column {
	const char *enumerator; /* "SC_RX_FOD_5V_5V" */
	const char *log_name;   /* "RX_FOD_5V_5V", as the unmatched-name error line names it */
	const char *pair;       /* "5v_5v": the voltage pair, as the column's set names carry it */
};

#define QV7042_FOD_COLUMN_COUNT (SC_TX_INFO_TOTAL - 1)

extern const struct qv7042_fod_column qv7042_fod_columns[QV7042_FOD_COLUMN_COUNT];

#ifdef __cplusplus
}
#endif

#endif
