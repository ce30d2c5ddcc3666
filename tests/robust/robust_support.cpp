// The example board and the robustness suites' direct calls.
#include "robust_support.h"

dt_blob example_blob()
{
	return dt_load(QV7042_EXAMPLE_DTS);
}

parse_options mask_left_alone(qv7042_adsp_config *para_before, u32 size_before, long fail_at)
{
	parse_options o;
	o.set_mask = false;
	o.fail_at = fail_at;
	o.para_before = para_before;
	o.size_before = size_before;
	return o;
}
