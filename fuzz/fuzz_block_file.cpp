// Fuzz target for block files, as `qv7042-dts decode` and `diff` read them: the
// input, cut or zero-padded to QV7042_ADSP_CONFIG_SIZE bytes, is a block. It must decode (text and
// JSON) and compare: with itself, no field differs; with the zero block, exactly
// the fields that hold a non-zero byte do. (A file of another size is refused
// before any of this; the tool's bad-input table checks that.)
#include "parse_checks.h"

#include "../qv7042_adsp/qv7042_adsp.h"
#include "../tools/block/decode.h"
#include "../tools/block/diff.h"

#include <cstdint>
#include <cstdio>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	const size_t n = QV7042_ADSP_CONFIG_SIZE;
	std::vector<unsigned char> block(data, data + (size < n ? size : n));
	block.resize(n, 0);

	std::ostringstream out;
	write_decode_text(out, block);
	out << decode_json(block).dump(2, ' ', false, ordered_json::error_handler_t::replace);

	if (!diff_blocks(block, block).empty())
		check_failed("fields that differ between a block and itself", -1, 0,
			     (long)diff_blocks(block, block).size());
	std::vector<unsigned char> zero(block.size(), 0);
	std::vector<const block_leaf *> d = diff_blocks(block, zero);
	std::vector<bool> shown(block.size(), false);
	for (const block_leaf *l : d) {
		bool nonzero = false;
		for (unsigned i = 0; i < l->size; i++) {
			nonzero = nonzero || block[l->offset + i];
			shown[l->offset + i] = true;
		}
		if (!nonzero)
			check_failed("a field shown as differing from zero that is zero", l->offset, 0, 0);
	}
	for (size_t i = 0; i < block.size(); i++)
		if (block[i] && !shown[i])
			check_failed("a non-zero byte in no field that differs from zero", (long)i, 0,
				     block[i]);
	write_diff_text(out, d, block, zero);
	out << diff_json(d, block, zero).dump(2, ' ', false, ordered_json::error_handler_t::replace);
	return 0;
}
