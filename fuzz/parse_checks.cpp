// The invariants of a parse, shared by the fuzz targets and their tests.
#include "parse_checks.h"

#include "../qv7042_adsp/qv7042_props.h"
#include "layout_table.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// The longest run %S accepts. match_run still tries the rest of the pattern after 29 characters
// and gives up before a 30th.
constexpr size_t name_slot_chars = 29;

// The log-side counterpart of check_failed. check_log relies on its not returning: with an empty
// log, the call that follows would otherwise run log.back() on an empty vector.
[[noreturn]] void line_failed(const char *what, size_t index, const std::string &line)
{
	fprintf(stderr, "parse check failed: %s: log line %zu: \"%s\"\n", what, index, line.c_str());
	__builtin_trap();
}

// Builds the word byte by byte, so neither the host's byte order nor the alignment of p matters:
// 66 88 00 00 gives 0x8866. Each byte is widened to u32 first, because shifting a promoted int by
// 24 could reach its sign bit.
u32 le32(const unsigned char *p)
{
	return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24;
}

bool all_zero(const unsigned char *p, size_t n)
{
	for (size_t i = 0; i < n; i++)
		if (p[i])
			return false;
	return true;
}

// Reports the first non-zero byte by its offset in the whole block, not within the field.
void expect_zero(const char *field, const unsigned char *block, size_t off, size_t n)
{
	for (size_t i = off; i < off + n; i++)
		if (block[i])
			check_failed(field, (long)i, 0, block[i]);
}

// Index bytes 0, 1, 2 followed by zero entries pass; a zero entry 1 followed by a written entry 2
// fails at entry 2. From entry 1 on, a set whose data is all zero still counts as written, because
// its index byte is not zero.
void check_rx_fod_prefix(const unsigned char *block)
{
	bool ended = false;
	for (int i = 0; i < RX_FOD_END; i++) {
		size_t off = offsetof(qv7042_adsp_config, rx_fod_data_config) +
			     i * sizeof(qv7042_rx_fod_data_config);
		const unsigned char *e = block + off;
		// An unwritten entry is all zero; entry 0 cannot tell, its index is 0 either way.
		if (i > 0 && all_zero(e, sizeof(qv7042_rx_fod_data_config)))
			ended = true;
		else if (ended)
			check_failed("rx_fod_data_config after the prefix", (long)off, 0, e[0]);
		else if (e[0] != i)
			check_failed("rx_fod_data_config.index", (long)off, i, e[0]);
	}
}

void check_groups(const unsigned char *block)
{
	bool ended = false;
	for (int a = 0; a < QV7042_FOD_PARA_GROUP_MAX; a++) {
		size_t off = offsetof(qv7042_adsp_config, multi_tx_config) +
			     a * sizeof(qv7042_fod_para_group_config);
		const unsigned char *g = block + off;
		// Checked before the version is looked at, so the reserved word must be zero in used and
		// unused groups alike.
		expect_zero("multi_tx_config.reserved", block,
			    off + offsetof(qv7042_fod_para_group_config, reserved), 4);
		// tx_version is read from the first four bytes of the group.
		u32 version = le32(g);
		if (version == 0) {
			// A group whose version was not stored got nothing else either,
			// and the list reached no group after it.
			expect_zero("multi_tx_config of a group without version", block, off,
				    sizeof(qv7042_fod_para_group_config));
			ended = true;
			continue;
		}
		if (ended)
			check_failed("multi_tx_config.tx_version after the last group", (long)off, 0,
				     version);
		// The version is compared as unsigned, so the second test catches a stored negative
		// number: -1 reads as 0xffffffff.
		if (version <= QV7042_TX_VERSION_REJECT_MAX || version > 0x7fffffff)
			check_failed("multi_tx_config.tx_version (accepted: 0x8866..0x7fffffff)",
				     (long)off, 0x8866, version);
		for (int c = 0; c < SC_TX_INFO_TOTAL - 1; c++) {
			size_t w = off + offsetof(qv7042_fod_para_group_config, rx_fod) + 4 * c;
			// Unsigned as well, so a negative index shows up as a huge one and fails. A column
			// left at zero passes as set 0.
			if (le32(block + w) >= RX_FOD_END)
				check_failed("multi_tx_config.rx_fod (a set index 0..8)", (long)w, 8,
					     le32(block + w));
		}
	}
}

// Declared ahead because match_run and match_here call each other.
bool match_here(const char *pat, const char *text);

// Tries the shortest run first and lengthens it one character at a time until the rest of the
// pattern fits. For "%d = 0x%x" on "12 = 0xff", the run "1" fails because "2" is not a space, then
// "12" succeeds. Without this retrying, %s and %S could not stop at the literal text that follows
// them.
bool match_run(const char *rest, const char *text, size_t min, size_t max, bool (*ok)(char))
{
	for (size_t n = 0;; n++) {
		if (n >= min && match_here(rest, text + n))
			return true;
		if (n == max || !text[n] || !ok(text[n]))
			return false;
	}
}

bool is_digit(char c)
{
	return c >= '0' && c <= '9';
}
bool is_hex(char c)
{
	return is_digit(c) || (c >= 'a' && c <= 'f');
}
bool is_any(char)
{
	return true;
}

// Compares literal characters until a specifier, then hands the remaining pattern to match_run.
// Both strings must end together, so a matching prefix is not enough. A % before any other letter
// is compared as a plain character.
bool match_here(const char *pat, const char *text)
{
	for (;; pat++, text++) {
		if (pat[0] == '%' && pat[1]) {
			switch (pat[1]) {
			case 'd':
				// The sign is optional, but match_run still demands one digit, so "-" alone does
				// not match.
				if (*text == '-')
					text++;
				return match_run(pat + 2, text, 1, (size_t)-1, is_digit);
			case 'x':
				return match_run(pat + 2, text, 1, (size_t)-1, is_hex);
			case 's':
				return match_run(pat + 2, text, 0, (size_t)-1, is_any);
			case 'S':
				return match_run(pat + 2, text, 0, name_slot_chars, is_any);
			}
		}
		// Also stops at the end of a short text: its NUL differs from the pattern character, so
		// text never moves past the terminator.
		if (*pat != *text)
			return false;
		if (!*pat)
			return true;
	}
}

#define QV7042_E "<3>[E/wireless_qv7042_dts] "
#define QV7042_I "<6>[I/wireless_qv7042_dts] "

const char entry_line[] = QV7042_E "qv7042_adsp_parse_dts in";
// Two steps, because # does not expand its argument: QV7042_STR alone would put the macro's name
// into size_line instead of its value.
#define QV7042_STR(x) #x
#define QV7042_NUMBER(x) QV7042_STR(x)
const char size_line[] = QV7042_I "qv7042_adsp_parse_dts size " QV7042_NUMBER(QV7042_ADSP_CONFIG_SIZE);
const char array_len_pattern[] = QV7042_I "qv7042_parse_rx_fod_para_group: array_len=%d";
const char version_pattern[] = QV7042_E "invalid tx version=%d";
// The prefix chooses the branch in check_log and the pattern then checks the whole line, so a
// damaged summary is reported as malformed and not as unknown. The TX FOD pair works the same way.
const char summary_prefix[] = QV7042_I "qv7042_parse_rx_fod_para_group:0x";
const char summary_pattern[] = QV7042_I "qv7042_parse_rx_fod_para_group:0x%x, %S, %S, %S, %S";
const char tx_fod_prefix[] = QV7042_I "qv7042_parse_tx_fod_para: ";
const char tx_fod_pattern[] = QV7042_I "qv7042_parse_tx_fod_para: %d = 0x%x";

// Lines that carry nothing to cross-check: the column errors and the readers'.
const char column_error_prefix[] = QV7042_E "invalid index of ";
const char *const plain_patterns[] = {
	"<3>[E/wireless_qv7042_dts] tarvel_read_count_strings: %s",
	"<3>[E/wireless_adsp_wlc] tarvel_read_count_strings: %s",
};

bool starts_with(const std::string &s, const char *prefix)
{
	return s.compare(0, strlen(prefix), prefix) == 0;
}
} // namespace

// Callers pass offset -1 when the value belongs to no byte of the block, such as a size or a
// count.
void check_failed(const char *field, long offset, long expected, long actual)
{
	fprintf(stderr, "parse check failed: %s at offset %ld: expected %ld (0x%lx), got %ld (0x%lx)\n",
		field, offset, expected, (unsigned long)expected, actual, (unsigned long)actual);
	__builtin_trap();
}

bool log_body_matches(const char *pattern, const char *text)
{
	return match_here(pattern, text);
}

void check_block(const unsigned char *block, size_t size)
{
	// Has to come first: the checks below read fixed offsets up to 1103 without looking at size
	// again.
	if (size != layout_block_size())
		check_failed("size", -1, (long)layout_block_size(), (long)size);
	expect_zero("rx_ldo_cfg_12v", block, offsetof(qv7042_adsp_config, rx_ldo_cfg_12v),
		    QV7042_LDO_CFG_LEN);
	// The gaps have no member that offsetof could name, so 595 and 1103 are plain numbers and must
	// follow any change of the layout.
	expect_zero("gap before multi_tx_config", block, 595, 1);
	expect_zero("gap after dummy_config", block, 1103, 1);
	check_rx_fod_prefix(block);
	check_groups(block);
}

void check_log(const std::vector<std::string> &log, const unsigned char *block)
{
	if (log.empty() || log.front() != entry_line)
		line_failed("the first line is not the entry line", 0, log.empty() ? "" : log.front());
	if (log.back() != size_line)
		line_failed("the last line is not the size line", log.size() - 1, log.back());

	// The counters also serve as the state that fixes the order of lines, and two of them index
	// the block: summaries selects the group and tx_fod_lines the threshold byte for the next
	// line.
	int array_len_lines = 0, version_lines = 0, summaries = 0, tx_fod_lines = 0;
	for (size_t i = 1; i + 1 < log.size(); i++) {
		const std::string &line = log[i];
		const char *text = line.c_str();
		if (log_body_matches(array_len_pattern, text)) {
			if (++array_len_lines > 1 || tx_fod_lines)
				line_failed("a second array_len line, or one after the TX FOD lines", i, line);
		} else if (log_body_matches(version_pattern, text)) {
			// A version error and group summaries exclude each other: this test rejects the error
			// after a summary, and the summary branch rejects a summary after the error.
			if (++version_lines > 1 || summaries || !array_len_lines)
				line_failed("a version error out of place", i, line);
		} else if (starts_with(line, summary_prefix)) {
			if (!log_body_matches(summary_pattern, text))
				line_failed("a malformed group summary", i, line);
			if (version_lines || !array_len_lines || summaries >= QV7042_FOD_PARA_GROUP_MAX)
				line_failed("a group summary out of place, or a sixteenth", i, line);
			size_t off = offsetof(qv7042_adsp_config, multi_tx_config) +
				     summaries * sizeof(qv7042_fod_para_group_config);
			// The prefix already ends in "0x", so parsing starts at the digits and stops at the
			// comma. The first summary is compared with group 0, the second with group 1.
			unsigned long shown = strtoul(text + strlen(summary_prefix), nullptr, 16);
			if (shown != le32(block + off))
				check_failed("multi_tx_config.tx_version shown in the summary", (long)off,
					     (long)le32(block + off), (long)shown);
			summaries++;
		} else if (starts_with(line, tx_fod_prefix)) {
			if (!log_body_matches(tx_fod_pattern, text))
				line_failed("a malformed TX FOD line", i, line);
			// The pattern matched above, so the skip over " = 0x" stays inside the string. "3 =
			// 0x1f" gives k = 3 and shown = 0x1f, to be compared with tx_fod_th[3].
			const char *p = text + strlen(tx_fod_prefix);
			char *end;
			long k = strtol(p, &end, 10);
			unsigned long shown = strtoul(end + strlen(" = 0x"), nullptr, 16);
			size_t off = offsetof(qv7042_adsp_config, tx_fod_th) + tx_fod_lines;
			if (k != tx_fod_lines)
				line_failed("TX FOD lines out of order", i, line);
			// Must precede the comparison below, because a seventeenth line would make off point
			// past tx_fod_th.
			if (tx_fod_lines >= QV7042_TX_FOD_TH_LEN)
				line_failed("more than sixteen TX FOD lines", i, line);
			if (shown != block[off])
				check_failed("tx_fod_th shown in its log line", (long)off, block[off],
					     (long)shown);
			tx_fod_lines++;
		} else {
			// These lines may appear anywhere between the first and the last, any number of times.
			bool known = false;
			for (const char *p : plain_patterns)
				known = known || log_body_matches(p, text);
			for (const qv7042_fod_column &c : qv7042_fod_columns)
				known = known || line == std::string(column_error_prefix) + c.log_name;
			if (!known)
				line_failed("not a line of the module or its readers", i, line);
		}
	}
	// A second line was rejected in the loop, so a count other than one means zero here.
	if (array_len_lines != 1)
		line_failed("no array_len line", 0, log.front());
	if (tx_fod_lines != QV7042_TX_FOD_TH_LEN)
		line_failed("fewer than sixteen TX FOD lines", log.size() - 1, log.back());

	// A summary showing 0x0 over an empty group agrees with the block in the loop; this count
	// catches it. Fewer summaries than groups are accepted.
	int groups = 0;
	for (int a = 0; a < QV7042_FOD_PARA_GROUP_MAX; a++)
		groups += le32(block + offsetof(qv7042_adsp_config, multi_tx_config) +
			       a * sizeof(qv7042_fod_para_group_config)) != 0;
	if (summaries > groups)
		check_failed("group summaries beyond the groups with a version",
			     (long)offsetof(qv7042_adsp_config, multi_tx_config), groups, summaries);
}
