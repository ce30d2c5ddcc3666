// qv7042_adsp_parse_dts: the entry point, the fixed sequence of steps, and the
// steps that read plain words and byte arrays straight into the block.
#include "qv7042_dev_info.h"
#include "../include/dts/tarvel.h"
#include "../include/dts/adsp_wlc.h"

namespace {
u8 *qv7042_field(struct qv7042_adsp_config *cfg, unsigned short offset)
{
	return (u8 *)cfg + offset;
}

// One catalogue row read into its block field: a word with its default, or an
// array of its own length; the reader's result (0 when an array was read).
int qv7042_read_prop(const struct device_node *np, struct qv7042_adsp_config *cfg,
		     const struct qv7042_prop &p)
{
	if (p.kind == QV7042_PROP_U32)
		return tarvel_read_u32(QV7042_LOG_TAG_TEXT, np, p.name,
				       (u32 *)qv7042_field(cfg, p.offset), p.def);
	return tarvel_read_u8_array(QV7042_LOG_TAG_TEXT, np, p.name, qv7042_field(cfg, p.offset),
				    p.size);
}

// Every row of the step, in catalogue order, whatever each read found.
void qv7042_read_step(const struct device_node *np, struct qv7042_adsp_config *cfg,
		      enum qv7042_prop_step step)
{
	unsigned int n;
	const struct qv7042_prop *rows = qv7042_props_of_step(step, &n);

	for (unsigned int i = 0; i < n; i++)
		qv7042_read_prop(np, cfg, rows[i]);
}

void qv7042_parse_basic_para(const struct device_node *np, struct qv7042_dev_info *di)
{
	qv7042_read_step(np, di->config, QV7042_STEP_BASIC_PARA);
}

// The LDO arrays form a chain: each is read only when the one before it was.
void qv7042_parse_ldo_cfg(const struct device_node *np, struct qv7042_dev_info *di)
{
	unsigned int n;
	const struct qv7042_prop *rows = qv7042_props_of_step(QV7042_STEP_LDO_CFG, &n);

	for (unsigned int i = 0; i < n; i++) {
		if (qv7042_read_prop(np, di->config, rows[i]))
			return;
	}
}

void qv7042_parse_gpio_irq_para(const struct device_node *np, struct qv7042_dev_info *di)
{
	qv7042_read_step(np, di->config, QV7042_STEP_GPIO_IRQ_PARA);
}

void qv7042_parse_dummy_config(const struct device_node *np, struct qv7042_dev_info *di)
{
	qv7042_read_step(np, di->config, QV7042_STEP_DUMMY_CONFIG);
}

// The second array is read whatever the first read found.
void qv7042_parse_epp_ploss(const struct device_node *np, struct qv7042_dev_info *di)
{
	qv7042_read_step(np, di->config, QV7042_STEP_EPP_PLOSS);
}

void qv7042_parse_tx_fod_para(const struct device_node *np, struct qv7042_dev_info *di)
{
	struct qv7042_adsp_config *cfg = di->config;

	qv7042_read_step(np, cfg, QV7042_STEP_TX_FOD_PARA);
	// Logged whatever the read found: the lines show what the ADSP will get.
	for (int k = 0; k < QV7042_TX_FOD_TH_LEN; k++)
		brelvo_log_info("%s: %d = 0x%x", __func__, k, (unsigned int)cfg->tx_fod_th[k]);
}
} // namespace

extern "C" int qv7042_adsp_parse_dts(struct device_node *np, struct qv7042_adsp_config **para,
				     u32 *size)
{
	struct qv7042_dev_info *di;
	struct qv7042_adsp_config *cfg;

	brelvo_log_err("%s in\n", __func__);
	// size is checked too: a null size would otherwise be written on success.
	if (!np || !para || !size) {
		brelvo_log_err("np or para is null\n");
		return -EINVAL;
	}

	di = (struct qv7042_dev_info *)qv7042_kzalloc(sizeof(*di));
	if (!di)
		return -ENOMEM;
	cfg = (struct qv7042_adsp_config *)qv7042_kzalloc(sizeof(*cfg));
	if (!cfg) {
		kfree(di);
		return -ENOMEM;
	}
	di->config = cfg;

	qv7042_parse_basic_para(np, di);
	qv7042_parse_rx_fod_para(np, di);
	qv7042_parse_rx_fod_para_group(np, di);
	qv7042_parse_ldo_cfg(np, di);
	qv7042_parse_gpio_irq_para(np, di);
	qv7042_parse_dummy_config(np, di);
	adsp_wlc_parse_rx_temp_para(np, cfg->temp_para);
	adsp_wlc_parse_rx_time_para(np, cfg->time_para);
	qv7042_parse_epp_ploss(np, di);
	qv7042_parse_tx_fod_para(np, di);
	adsp_wlc_parse_rx_mode_cfg_para(np, cfg->mode_cfg_para);

	*para = cfg;
	*size = sizeof(*cfg);
	brelvo_log_info("%s size %d\n", __func__, (int)sizeof(*cfg));
	kfree(di);
	return 0;
}
