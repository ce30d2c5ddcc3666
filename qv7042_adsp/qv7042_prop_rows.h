/* The catalogue's rows: every property of the chip's node, one row each, in the
 * order a parse reads them when all are present, each step's rows together.
 * Included twice with the row macros defined each time: by qv7042_props.h,
 * which counts the rows (QV7042_PROP_COUNT), and by qv7042_props.cpp, which
 * builds them. A row ends with its comma; no include guard, on purpose. */

/* Basic thresholds: read first, though they sit after the TX FOD words. */
QV7042_U32("rx_ss_good_lth", rx_ss_good_lth, 110, QV7042_STEP_BASIC_PARA),
QV7042_U32("full_bridge_ith", full_bridge_ith, 200, QV7042_STEP_BASIC_PARA),
QV7042_U32("product_isolation", product_isolation, 0, QV7042_STEP_BASIC_PARA),
QV7042_U32("tx_ping_ocp_th", tx_ping_ocp_th, 2500, QV7042_STEP_BASIC_PARA),
/* The RX FOD sets, a prefix of this order. */
QV7042_RX_FOD_SETS(QV7042_SET)
QV7042_LIST("fod_para_group", multi_tx_config, QV7042_STEP_RX_FOD_PARA_GROUP),
/* The LDO chain: each array is read only when the one before it was. */
QV7042_U8("rx_ldo_cfg_5v", rx_ldo_cfg_5v, QV7042_STEP_LDO_CFG),
QV7042_U8("rx_ldo_cfg_9v", rx_ldo_cfg_9v, QV7042_STEP_LDO_CFG),
QV7042_U8("rx_ldo_cfg_sc", rx_ldo_cfg_sc, QV7042_STEP_LDO_CFG),
/* The 29 wiring words, in block order, each named after its field. */
QV7042_WIRE(gpio_en_type),
QV7042_WIRE(gpio_en),
QV7042_WIRE(gpio_en_pmic_index),
QV7042_WIRE(gpio_en_valid_val),
QV7042_WIRE(gpio_en_vol_src_type),
QV7042_WIRE(gpio_sleep_en_type),
QV7042_WIRE(gpio_sleep_en),
QV7042_WIRE(gpio_sleep_en_pmic_index),
QV7042_WIRE(gpio_sleep_en_vol_src_type),
QV7042_WIRE(gpio_pwr_good_type),
QV7042_WIRE(gpio_pwr_good),
QV7042_WIRE(gpio_pwr_good_pmic_index),
QV7042_WIRE(gpio_pwr_good_vol_src_type),
QV7042_WIRE(i2c_instance),
QV7042_WIRE(i2c_reg),
QV7042_WIRE(irq_type),
QV7042_WIRE(irq_pmic_index),
QV7042_WIRE(irq_slave_id),
QV7042_WIRE(irq_base_reg),
QV7042_WIRE(irq_pim_mask),
QV7042_WIRE(irq_gpio_num),
QV7042_WIRE(irq_power_source),
QV7042_WIRE(enhance_ping_irq_type),
QV7042_WIRE(enhance_ping_irq_pmic_index),
QV7042_WIRE(enhance_ping_irq_slave_id),
QV7042_WIRE(enhance_ping_irq_base_reg),
QV7042_WIRE(enhance_ping_irq_pim_mask),
QV7042_WIRE(enhance_ping_irq_gpio_num),
QV7042_WIRE(enhance_ping_irq_power_source),
QV7042_U8("dummy_config", dummy_config, QV7042_STEP_DUMMY_CONFIG),
/* Read by the shared parsers, which name them themselves; listed for the tools
 * that need every property of the node. */
QV7042_LIST("rx_temp_para", temp_para, QV7042_STEP_RX_TEMP_PARA),
QV7042_LIST("rx_time_para", time_para, QV7042_STEP_RX_TIME_PARA),
/* The EPP power-loss arrays, each read whatever the other's read found. */
QV7042_U8("rx_epp_cail_ploss", rx_epp_cail_ploss, QV7042_STEP_EPP_PLOSS),
QV7042_U8("rx_epp_pt_ploss", rx_epp_pt_ploss, QV7042_STEP_EPP_PLOSS),
/* TX FOD: "tx_fod_fop_th" fills tx_fod_fop, the one field not named after its property. */
QV7042_U32("tx_q_limit", tx_q_limit, 0, QV7042_STEP_TX_FOD_PARA),
QV7042_U32("tx_fod_en", tx_fod_en, 0, QV7042_STEP_TX_FOD_PARA),
QV7042_U32("tx_fod_fop_th", tx_fod_fop, 1300, QV7042_STEP_TX_FOD_PARA),
QV7042_U32("tx_fod_lv_cur", tx_fod_lv_cur, 1050, QV7042_STEP_TX_FOD_PARA),
QV7042_U32("tx_fod_hv_cur", tx_fod_hv_cur, 800, QV7042_STEP_TX_FOD_PARA),
QV7042_U32("tx_fod_voltage", tx_fod_voltage, 7000, QV7042_STEP_TX_FOD_PARA),
QV7042_U32("tx_fod_trig_cnt", tx_fod_trig_cnt, 5, QV7042_STEP_TX_FOD_PARA),
QV7042_U32("tx_fod_pre_trig_cnt", tx_fod_pre_trig_cnt, 3, QV7042_STEP_TX_FOD_PARA),
QV7042_U8("tx_fod_th", tx_fod_th, QV7042_STEP_TX_FOD_PARA),
/* Read by the shared mode parser, like the two lists above. */
QV7042_LIST("rx_mode_cfg_para", mode_cfg_para, QV7042_STEP_RX_MODE_CFG_PARA),
