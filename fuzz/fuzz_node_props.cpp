// Structure-aware fuzz target: the input chooses the properties of one node (the
// parse's own names, near misses, unknown ones; any length and content, string
// lists of any length), the tree is built with libfdt, and the real
// qv7042_adsp_parse_dts runs over it. Whatever the node holds, the parse must
// succeed with a well-formed block and log, allocate twice and release once,
// and give the same over the node's properties listed once as the tool does.
#include "parse_checks.h"
#include "prop_script.h"

#include "../host/host_env.h"
#include "../qv7042_adsp/qv7042_adsp.h"
#include "../qv7042_adsp/qv7042_log.h"
#include "../tools/parse_run.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libfdt.h>
}

namespace {
// The block stays allocated, so both parses' blocks can be compared and then
// released by the caller.
parse_result parse_with_mask(device_node *np, unsigned int mask)
{
	parse_options o;
	o.log_mask = mask;
	o.keep_block = true;
	return parse_once(np, o);
}

void check_call(const parse_result &r)
{
	if (r.rc != 0)
		check_failed("result", -1, 0, r.rc);
	if (r.size != QV7042_ADSP_CONFIG_SIZE)
		check_failed("size", -1, QV7042_ADSP_CONFIG_SIZE, r.size);
	if (r.allocs != 2)
		check_failed("allocations during the parse", -1, 2, r.allocs);
	if (r.frees != 1)
		check_failed("releases during the parse", -1, 1, r.frees);
}

const char *const rx_fod_set_names[RX_FOD_END] = {
	"rx_fod_5v_5v_common",	"rx_fod_9v_5v_common",	 "rx_fod_9v_5v_tq57n",
	"rx_fod_9v_5v_rz19k",	"rx_fod_15v_9v_common",	 "rx_fod_15v_9v_tq57n",
	"rx_fod_20v_15v_common", "rx_fod_20v_15v_ve741", "rx_fod_20v_15v_tq57n",
};

const fuzz_prop *first_named(const std::vector<fuzz_prop> &props, const char *name)
{
	for (const fuzz_prop &p : props)
		if (p.name == name)
			return &p;
	return nullptr;
}

// The sets are copied in index order up to the first that has fewer than 30
// bytes (or is missing); that one and all after it stay zero.
void check_rx_fod_sets(const std::vector<fuzz_prop> &props, const unsigned char *block)
{
	bool ended = false;
	for (int i = 0; i < RX_FOD_END; i++) {
		const fuzz_prop *p = first_named(props, rx_fod_set_names[i]);
		size_t off = offsetof(qv7042_adsp_config, rx_fod_data_config) +
			     i * sizeof(qv7042_rx_fod_data_config);
		ended = ended || !p || p->value.size() < QV7042_RX_FOD_DATA_LEN;
		for (size_t b = 0; b < sizeof(qv7042_rx_fod_data_config); b++) {
			unsigned char want = ended ? 0 : b == 0 ? (unsigned char)i
								: (unsigned char)p->value[b - 1];
			if (block[off + b] != want)
				check_failed(ended ? "rx_fod_data_config beyond the sets read"
						   : "rx_fod_data_config of a set read",
					     (long)(off + b), want, block[off + b]);
		}
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	std::vector<fuzz_prop> props = decode_props(data, size);
	std::vector<char> dtb = build_dtb(props);
	device_node np{ dtb.data(), fdt_path_offset(dtb.data(), "/wlc") };
	if (np.offset < 0)
		check_failed("node /wlc of the built tree", -1, 0, np.offset);

	parse_result full = parse_with_mask(&np, LOG_ERR | LOG_WARNING | LOG_INFO);
	check_call(full);
	const unsigned char *block = reinterpret_cast<const unsigned char *>(full.para);
	check_block(block, full.size);
	check_log(full.log, block);
	check_rx_fod_sets(props, block);

	// Logging never changes the block, and with the mask clear nothing is said.
	parse_result quiet = parse_with_mask(&np, 0);
	check_call(quiet);
	for (size_t i = 0; i < QV7042_ADSP_CONFIG_SIZE; i++)
		if (reinterpret_cast<const unsigned char *>(quiet.para)[i] != block[i])
			check_failed("block byte with the log mask 0", (long)i, block[i],
				     reinterpret_cast<const unsigned char *>(quiet.para)[i]);
	// The readers' own error lines are theirs and not under the module's mask.
	for (const std::string &line : quiet.log)
		if (!log_body_matches("<3>[E/%s] tarvel_read_count_strings: %s", line.c_str())) {
			fprintf(stderr, "with the mask 0: \"%s\"\n", line.c_str());
			check_failed("module log lines with the mask 0", -1, 0, (long)quiet.log.size());
		}

	// The tool's look-ups answer from the node's properties listed once; they
	// must give the parse what libfdt's walk of the blob gives it.
	std::vector<host_fdt_property> listed_props = host_fdt_list_properties(np.blob, np.offset);
	device_node listed_np{ np.blob, np.offset, &listed_props };
	parse_result listed = parse_with_mask(&listed_np, LOG_ERR | LOG_WARNING | LOG_INFO);
	check_call(listed);
	for (size_t i = 0; i < QV7042_ADSP_CONFIG_SIZE; i++)
		if (reinterpret_cast<const unsigned char *>(listed.para)[i] != block[i])
			check_failed("block byte over the listed properties", (long)i, block[i],
				     reinterpret_cast<const unsigned char *>(listed.para)[i]);
	if (listed.log != full.log)
		check_failed("log lines over the listed properties", -1, (long)full.log.size(),
			     (long)listed.log.size());

	host_alloc_stats before = host_alloc_get_stats();
	kfree(full.para);
	kfree(quiet.para);
	kfree(listed.para);
	if (host_alloc_get_stats().frees - before.frees != 3)
		check_failed("releases of the three blocks", -1, 3,
			     host_alloc_get_stats().frees - before.frees);
	return 0;
}
