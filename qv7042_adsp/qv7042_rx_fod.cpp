// The RX FOD name table and the step that copies the sets, in index order,
// into the block until the first one that cannot be read.
#include "qv7042_dev_info.h"
#include "../include/dts/tarvel.h"

// One list, in index order, gives the table and is checked against the enum:
// each property name is its enumerator's name in lower case.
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

#define QV7042_RX_FOD_NAME(gear, name) name,
const char *const g_qv7042_rx_fod_summary[RX_FOD_END] = { QV7042_RX_FOD_SETS(QV7042_RX_FOD_NAME) };

namespace {
struct rx_fod_set_check {
	int gear;
	const char *enumerator;
	const char *name;
};

#define QV7042_RX_FOD_CHECK(gear, name) { gear, #gear, name },
constexpr rx_fod_set_check rx_fod_set_checks[] = { QV7042_RX_FOD_SETS(QV7042_RX_FOD_CHECK) };

constexpr bool is_lower_case_of(const char *upper, const char *lower)
{
	for (; *upper || *lower; upper++, lower++) {
		char c = (*upper >= 'A' && *upper <= 'Z') ? (char)(*upper - 'A' + 'a') : *upper;
		if (c != *lower)
			return false;
	}
	return true;
}

constexpr bool rx_fod_sets_match_enum()
{
	int i = 0;
	for (const rx_fod_set_check &c : rx_fod_set_checks) {
		if (c.gear != i++ || !is_lower_case_of(c.enumerator, c.name))
			return false;
	}
	return i == RX_FOD_END;
}
} // namespace

static_assert(rx_fod_sets_match_enum(),
	      "the RX FOD name table must follow qv7042_rx_fod_tx_gear, one lower-case name per set");

void qv7042_parse_rx_fod_para(const struct device_node *np, struct qv7042_dev_info *di)
{
	struct qv7042_adsp_config *cfg = di->config;

	for (int i = RX_FOD_BEGIN; i < RX_FOD_END; i++) {
		struct qv7042_rx_fod_data *set = &di->rx_fod_para_info[i];
		const char *name = g_qv7042_rx_fod_summary[i];

		// The ADSP expects the sets as a prefix: a gap ends the table.
		if (tarvel_read_u8_array(QV7042_LOG_TAG_TEXT, np, name, set->rx_fod,
					 QV7042_RX_FOD_DATA_LEN))
			return;
		set->tx_fod_index = name;
		cfg->rx_fod_data_config[i].index = (u8)i;
		__builtin_memcpy(cfg->rx_fod_data_config[i].rx_fod, set->rx_fod,
				 QV7042_RX_FOD_DATA_LEN);
	}
}
