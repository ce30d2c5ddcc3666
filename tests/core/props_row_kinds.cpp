// Compiled by the tests, never linked: one catalogue row built with the row
// macros. QV7042_ROW 0 is a right row and must compile; 1 (a word row naming a
// byte array) and 2 (a byte-array row naming a word) must not.
#include "qv7042_adsp/qv7042_props.cpp"

namespace {
#if QV7042_ROW == 1
constexpr qv7042_prop row = QV7042_U32("rx_ldo_cfg_12v", rx_ldo_cfg_12v, 0, QV7042_STEP_LDO_CFG);
#elif QV7042_ROW == 2
constexpr qv7042_prop row = QV7042_U8("gpio_en", gpio_en, QV7042_STEP_GPIO_IRQ_PARA);
#else
constexpr qv7042_prop row = QV7042_U32("gpio_en", gpio_en, 0, QV7042_STEP_GPIO_IRQ_PARA);
#endif
static_assert(row.size == 4, "a right row has the field's size");
} // namespace
