// SPDX-License-Identifier: GPL-2.0
/* qv7042_adsp_dts_kunit: tarvel's readers against the kernel's own property
 * helpers, and qv7042_adsp_parse_dts, on device nodes built in memory.
 */
#include <kunit/test.h>
#include <linux/kmsg_dump.h>
#include <linux/module.h>
#include <linux/of.h>
#include <linux/slab.h>
#include <linux/stddef.h>
#include <linux/string.h>

#include "include/dts/tarvel.h"
#include "qv7042_adsp/qv7042_adsp.h"
#include "qv7042_adsp/qv7042_props.h"
#include "qv7042_catalogue_defaults.h"

#define TAG QV7042_LOG_TAG_TEXT
/* The property under test. The decoy, linked before it, holds other bytes
 * under a longer name that begins with PROP: only an exact match finds PROP.
 */
#define PROP "qv7042,kunit"
#define DECOY "qv7042,kunit-decoy"
#define U32_DEF 0x600dd3fu
#define U32_UNTOUCHED 0x5a5a5a5au
#define BYTE_UNTOUCHED 0xa5
/* The longest byte array the parse reads (an RX FOD set), and guard bytes
 * after a destination, where no reader may write.
 */
#define U8_READ_MAX 30
#define GUARD 4

/* ---- Nodes in memory ---- */

/* One property as the node carries it: absent, present with a NULL value and
 * length 0 (as properties created at run time can be), or present with bytes.
 */
enum prop_shape { PROP_MISSING, PROP_NULL, PROP_BYTES };

struct prop_def {
	const char *name;
	const char *value;
	int len;
};

/* A property from a string literal: its bytes without the literal's own NUL. */
#define PROP_DEF(n, bytes) { .name = n, .value = bytes, .len = sizeof(bytes) - 1 }

/* A node that the of_property_read_* helpers and of_get_property can walk:
 * the properties are linked in the order given. No boot device tree needed.
 * Each value is copied into an allocation of exactly its length (an empty one
 * gets ZERO_SIZE_PTR, which faults when read), so that KASAN reports a read
 * past a value's end: a string literal's byte [len] would be its NUL.
 */
static struct device_node *kunit_node(struct kunit *test, const struct prop_def *defs, int n)
{
	struct device_node *np = kunit_kzalloc(test, sizeof(*np), GFP_KERNEL);
	struct property **link;
	int i;

	KUNIT_ASSERT_NOT_ERR_OR_NULL(test, np);
	/* of_node_init() is not usable from a module: it needs of_node_ktype. */
	fwnode_init(&np->fwnode, &of_fwnode_ops);
	np->name = "qv7042";
	np->full_name = "qv7042@kunit";
	link = &np->properties;
	for (i = 0; i < n; i++) {
		struct property *pp = kunit_kzalloc(test, sizeof(*pp), GFP_KERNEL);

		KUNIT_ASSERT_NOT_ERR_OR_NULL(test, pp);
		pp->name = (char *)defs[i].name;
		pp->length = defs[i].len;
		if (defs[i].value) {
			pp->value = kunit_kmalloc(test, defs[i].len, GFP_KERNEL);
			KUNIT_ASSERT_NOT_NULL(test, pp->value);
			memcpy(pp->value, defs[i].value, defs[i].len);
		}
		*link = pp;
		link = &pp->next;
	}
	return np;
}

/* ---- tarvel against the kernel's helpers ---- */

enum reader { READ_U32, READ_U8_ARRAY, READ_COUNT_STRINGS, READ_STRING_INDEX };

struct reader_case {
	const char *desc;
	enum reader reader;
	enum prop_shape shape;
	const char *value;
	int len;
	u32 arg;       /* u8 array: bytes to read; string index: the index; count: rows */
	u32 cols;      /* count: strings per row */
	int kernel_rc; /* the kernel helper's result: proves the node is what the row says */
	u32 expect;    /* on success: the u32 read, or the string's offset in the value */
};

#define MISSING .shape = PROP_MISSING, .value = NULL, .len = 0
#define NULL_VALUE .shape = PROP_NULL, .value = NULL, .len = 0
#define BYTES(b) .shape = PROP_BYTES, .value = b, .len = sizeof(b) - 1

/* 76 one-letter strings: one more than the 15 rows of 5 the parse reads. */
#define X4 "x\0x\0x\0x\0"
#define X20 "x\0x\0x\0x\0x\0x\0x\0x\0x\0x\0x\0x\0x\0x\0x\0x\0x\0x\0x\0x\0"
#define X76 (X20 X20 X20 X4 X4 X4 X4)
#define X75 (X20 X20 X20 X4 X4 X4 "x\0x\0x\0")

static const struct reader_case reader_cases[] = {
	/* u32: one big-endian cell. */
	{ "u32 missing", READ_U32, MISSING, .kernel_rc = -EINVAL },
	{ "u32 empty, NULL value", READ_U32, NULL_VALUE, .kernel_rc = -ENODATA },
	{ "u32 empty", READ_U32, BYTES(""), .kernel_rc = -EOVERFLOW },
	{ "u32 short", READ_U32, BYTES("\x12\x34\x56"), .kernel_rc = -EOVERFLOW },
	{ "u32 exact", READ_U32, BYTES("\x12\x34\x56\x78"), .expect = 0x12345678 },
	{ "u32 long", READ_U32, BYTES("\xfe\xdc\xba\x98\x01\x02\x03\x04"), .expect = 0xfedcba98 },
	{ "u32 unterminated text", READ_U32, BYTES("abcde"), .expect = 0x61626364 },

	/* u8 array of 8 bytes. */
	{ "u8[8] missing", READ_U8_ARRAY, MISSING, 8, .kernel_rc = -EINVAL },
	{ "u8[8] empty, NULL value", READ_U8_ARRAY, NULL_VALUE, 8, .kernel_rc = -ENODATA },
	{ "u8[8] empty", READ_U8_ARRAY, BYTES(""), 8, .kernel_rc = -EOVERFLOW },
	{ "u8[8] short", READ_U8_ARRAY, BYTES("\x01\x02\x03\x04\x05\x06\x07"), 8,
	  .kernel_rc = -EOVERFLOW },
	{ "u8[8] exact", READ_U8_ARRAY, BYTES("\x01\x00\xff\x04\x05\x06\x07\x08"), 8 },
	{ "u8[8] long", READ_U8_ARRAY, BYTES("\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb"), 8 },
	{ "u8[8] unterminated text", READ_U8_ARRAY, BYTES("abcdefghij"), 8 },
	{ "u8[30] exact", READ_U8_ARRAY,
	  BYTES("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e"
		"\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\xff"), 30 },

	/* String count, 2 rows of 2 unless said otherwise. */
	{ "count missing", READ_COUNT_STRINGS, MISSING, 2, 2, .kernel_rc = -EINVAL },
	{ "count empty, NULL value", READ_COUNT_STRINGS, NULL_VALUE, 2, 2, .kernel_rc = -ENODATA },
	{ "count empty", READ_COUNT_STRINGS, BYTES(""), 2, 2, .kernel_rc = -ENODATA },
	{ "count one empty string", READ_COUNT_STRINGS, BYTES("\0"), 2, 2, .kernel_rc = 1 },
	{ "count short", READ_COUNT_STRINGS, BYTES("ab\0cd\0"), 2, 2, .kernel_rc = 2 },
	{ "count exact", READ_COUNT_STRINGS, BYTES("a\0b\0c\0d\0"), 2, 2, .kernel_rc = 4 },
	{ "count unterminated", READ_COUNT_STRINGS, BYTES("ab\0cd"), 2, 2, .kernel_rc = -EILSEQ },
	{ "count unterminated past the limit", READ_COUNT_STRINGS, BYTES("a\0b\0c\0d\0e\0f"), 2, 2,
	  .kernel_rc = -EILSEQ },
	{ "count over-long", READ_COUNT_STRINGS, BYTES("a\0b\0c\0d\0e\0"), 2, 2, .kernel_rc = 5 },
	{ "count 75 of 15x5", READ_COUNT_STRINGS, BYTES(X75), 15, 5, .kernel_rc = 75 },
	{ "count 76 of 15x5", READ_COUNT_STRINGS, BYTES(X76), 15, 5, .kernel_rc = 76 },

	/* String by index. */
	{ "index missing", READ_STRING_INDEX, MISSING, 0, .kernel_rc = -EINVAL },
	{ "index empty, NULL value", READ_STRING_INDEX, NULL_VALUE, 0, .kernel_rc = -ENODATA },
	{ "index empty", READ_STRING_INDEX, BYTES(""), 0, .kernel_rc = -ENODATA },
	{ "index 0 of 2", READ_STRING_INDEX, BYTES("ab\0cde\0"), 0, .expect = 0 },
	{ "index 1 of 2", READ_STRING_INDEX, BYTES("ab\0cde\0"), 1, .expect = 3 },
	{ "index 1, an empty string", READ_STRING_INDEX, BYTES("ab\0\0cd\0"), 1, .expect = 3 },
	{ "index 2 of 2, past the end", READ_STRING_INDEX, BYTES("ab\0cde\0"), 2,
	  .kernel_rc = -ENODATA },
	{ "index 0, unterminated after it", READ_STRING_INDEX, BYTES("ab\0cd"), 0, .expect = 0 },
	{ "index 1, unterminated", READ_STRING_INDEX, BYTES("ab\0cd"), 1, .kernel_rc = -EILSEQ },
	{ "index 2, past an unterminated end", READ_STRING_INDEX, BYTES("ab\0cd"), 2,
	  .kernel_rc = -EILSEQ },
	{ "index 75 of 76", READ_STRING_INDEX, BYTES(X76), 75, .expect = 150 },
};

static void reader_case_desc(const struct reader_case *c, char *desc)
{
	strscpy(desc, c->desc, KUNIT_PARAM_DESC_SIZE);
}

KUNIT_ARRAY_PARAM(reader, reader_cases, reader_case_desc);

static struct device_node *reader_node(struct kunit *test, const struct reader_case *c)
{
	const struct prop_def defs[] = {
		PROP_DEF(DECOY, "\xde\xad\xbe\xef\xde\xad\xbe\xef\xde\xad\0\0"),
		{ .name = PROP, .value = c->value, .len = c->len },
	};

	return kunit_node(test, defs, c->shape == PROP_MISSING ? 1 : 2);
}

static void check_u32(struct kunit *test, const struct reader_case *c, struct device_node *np)
{
	u32 k_out = U32_UNTOUCHED, t_out = U32_UNTOUCHED;
	int k_rc = of_property_read_u32(np, PROP, &k_out);
	int t_rc = tarvel_read_u32(TAG, np, PROP, &t_out, U32_DEF);

	KUNIT_EXPECT_EQ(test, k_rc, c->kernel_rc);
	KUNIT_EXPECT_EQ(test, t_rc, k_rc);
	if (k_rc == 0) {
		KUNIT_EXPECT_EQ(test, k_out, c->expect);
		KUNIT_EXPECT_EQ(test, t_out, k_out);
	} else {
		KUNIT_EXPECT_EQ(test, k_out, U32_UNTOUCHED);
		/* Deliberately unlike the kernel: on failure tarvel stores the
		 * default, so a caller never has to store it beforehand.
		 */
		KUNIT_EXPECT_EQ(test, t_out, U32_DEF);
	}
}

static void check_u8_array(struct kunit *test, const struct reader_case *c,
			   struct device_node *np)
{
	u8 k_out[U8_READ_MAX + GUARD], t_out[U8_READ_MAX + GUARD];
	u32 n = c->arg;
	int k_rc, t_rc;
	u32 i;

	KUNIT_ASSERT_LE(test, n, (u32)U8_READ_MAX);
	memset(k_out, BYTE_UNTOUCHED, sizeof(k_out));
	memset(t_out, BYTE_UNTOUCHED, sizeof(t_out));
	k_rc = of_property_read_u8_array(np, PROP, k_out, n);
	t_rc = tarvel_read_u8_array(TAG, np, PROP, t_out, n);

	KUNIT_EXPECT_EQ(test, k_rc, c->kernel_rc);
	KUNIT_EXPECT_EQ(test, t_rc, k_rc);
	for (i = 0; i < n + GUARD; i++) {
		u8 want = k_rc == 0 && i < n ? (u8)c->value[i] : BYTE_UNTOUCHED;

		KUNIT_EXPECT_EQ_MSG(test, k_out[i], want, "kernel byte %u", i);
		KUNIT_EXPECT_EQ_MSG(test, t_out[i], k_out[i], "tarvel byte %u", i);
	}
}

static void check_count_strings(struct kunit *test, const struct reader_case *c,
				struct device_node *np)
{
	int k_rc = of_property_count_strings(np, PROP);
	int t_rc = tarvel_read_count_strings(TAG, np, PROP, c->arg, c->cols);

	KUNIT_EXPECT_EQ(test, k_rc, c->kernel_rc);
	if (k_rc > 0 && (u32)k_rc > c->arg * c->cols)
		/* Deliberately unlike the kernel, which counts them all: tarvel
		 * refuses a list longer than its caller has rows for.
		 */
		KUNIT_EXPECT_EQ(test, t_rc, -EINVAL);
	else
		KUNIT_EXPECT_EQ(test, t_rc, k_rc);
}

static void check_string_index(struct kunit *test, const struct reader_case *c,
			       struct device_node *np)
{
	static const char untouched[] = "untouched";
	const char *k_out = untouched, *t_out = untouched;
	int k_rc = of_property_read_string_index(np, PROP, c->arg, &k_out);
	int t_rc = tarvel_read_string_index(TAG, np, PROP, c->arg, &t_out);
	const struct property *pp = of_find_property(np, PROP, NULL);

	KUNIT_EXPECT_EQ(test, k_rc, c->kernel_rc);
	KUNIT_EXPECT_EQ(test, t_rc, k_rc);
	/* The same pointer: both hand out the string inside the property. */
	KUNIT_EXPECT_PTR_EQ(test, t_out, k_out);
	if (k_rc == 0) {
		KUNIT_ASSERT_NOT_NULL(test, pp);
		KUNIT_EXPECT_PTR_EQ(test, k_out, (const char *)pp->value + c->expect);
	} else {
		KUNIT_EXPECT_PTR_EQ(test, k_out, (const char *)untouched);
	}
}

static void tarvel_reader_vs_kernel(struct kunit *test)
{
	const struct reader_case *c = test->param_value;
	struct device_node *np = reader_node(test, c);

	switch (c->reader) {
	case READ_U32:
		check_u32(test, c, np);
		break;
	case READ_U8_ARRAY:
		check_u8_array(test, c, np);
		break;
	case READ_COUNT_STRINGS:
		check_count_strings(test, c, np);
		break;
	case READ_STRING_INDEX:
		check_string_index(test, c, np);
		break;
	}
}

/* ---- The kernel log of a parse ---- */

/* The lines a parse logs, as a reader of the kernel log sees them: the
 * record's level ("<3>" an error line, "<6>" an info line), then the text.
 * Written out here in full, the module's tag included, so that a line of
 * the wrong level, tag or text shows.
 */
#define ERR_LINE(text) "<3>[E/wireless_qv7042_dts] " text
#define INFO_LINE(text) "<6>[I/wireless_qv7042_dts] " text
#define ENTRY_LINE ERR_LINE("qv7042_adsp_parse_dts in")
#define GROUP_LINE(text) INFO_LINE("qv7042_parse_rx_fod_para_group" text)
/* Every full parse ends with the sixteen TX FOD thresholds, one a line. */
#define TX_FOD_LINES 16
#define LOG_LINE_MAX 1024
/* What the module's lines carry, and other parts of the kernel's do not:
 * only those lines are compared (another part of the kernel may log in
 * between).
 */
#define LOG_TAG_TEXT "wireless_qv7042_dts"

/* Where the next record of the kernel log will be. */
static u64 log_mark(void)
{
	struct kmsg_dump_iter it;

	kmsg_dump_rewind(&it);
	return it.next_seq;
}

/* A timestamp ("[    1.234567] ") after the level, when printk.time is on. */
static const char *past_time(const char *text)
{
	const char *p = text + 1;

	if (*text != '[')
		return text;
	while (*p == ' ' || *p == '.' || (*p >= '0' && *p <= '9'))
		p++;
	return p > text + 1 && p[0] == ']' && p[1] == ' ' ? p + 2 : text;
}

/* The module's lines logged since mark, each "<level>text" without its
 * newline; returns their number (of which at most max are kept).
 */
static int log_since(struct kunit *test, u64 mark, char **lines, int max)
{
	struct kmsg_dump_iter it = { .cur_seq = mark };
	char *buf = kunit_kmalloc(test, LOG_LINE_MAX, GFP_KERNEL);
	size_t len;
	int n = 0;

	KUNIT_ASSERT_NOT_NULL(test, buf);
	while (kmsg_dump_get_line(&it, true, buf, LOG_LINE_MAX, &len)) {
		char *text = strchr(buf, '>');

		if (len && buf[len - 1] == '\n')
			len--;
		buf[len] = 0;
		if (!text || !strstr(buf, LOG_TAG_TEXT))
			continue;
		if (n < max) {
			lines[n] = kunit_kmalloc(test, LOG_LINE_MAX, GFP_KERNEL);
			KUNIT_ASSERT_NOT_NULL(test, lines[n]);
			/* "<level>" kept, a timestamp after it dropped. */
			snprintf(lines[n], LOG_LINE_MAX, "%.*s%s", (int)(text + 1 - buf), buf,
				 past_time(text + 1));
		}
		n++;
	}
	return n;
}

/* The lines logged against those expected: the first that differs, or the
 * first one missing or left over, named with its position.
 */
static void expect_lines(struct kunit *test, char **got, int n, const char *const *want, int m)
{
	int i;

	for (i = 0; i < n && i < m; i++) {
		if (strcmp(got[i], want[i])) {
			KUNIT_FAIL(test, "log line %d: '%s', expected '%s'", i, got[i], want[i]);
			return;
		}
	}
	if (n > m)
		KUNIT_FAIL(test, "%d log lines, expected %d; the first left over: '%s'", n, m,
			   got[m]);
	else if (n < m)
		KUNIT_FAIL(test, "%d log lines, expected %d; the first missing: '%s'", n, m, want[n]);
}

/* ---- qv7042_adsp_parse_dts ---- */

#define FIELD(f) offsetof(struct qv7042_adsp_config, f)
#define RX_FOD_ENTRY(i) (FIELD(rx_fod_data_config) + (i) * sizeof(struct qv7042_rx_fod_data_config))

/* The words a node without properties still gets, as little-endian bytes:
 * the catalogue's defaults, written out by the build (kunit_defaults.cpp).
 */
static const struct {
	size_t offset;
	u32 value;
} parse_defaults[] = { QV7042_CATALOGUE_DEFAULTS };

/* Bytes the block holds at an offset, beyond the defaults. */
struct block_bytes {
	size_t offset;
	const char *bytes;
	int len;
};

#define AT(off, b) { .offset = (off), .bytes = b, .len = sizeof(b) - 1 }

/* 32-bit words the block holds from an offset on, little-endian, beyond the
 * defaults.
 */
struct block_words {
	size_t offset;
	const u32 *values;
	int n;
};

#define WORDS(off, ...) { .offset = (off), .values = (const u32[]){ __VA_ARGS__ }, \
	.n = sizeof((const u32[]){ __VA_ARGS__ }) / sizeof(u32) }
#define MAX_PROPS 16
#define MAX_WRITES 16
#define MAX_WORDS 4
/* The lines of the FOD group step: "array_len", then its error lines and its
 * summary of each group.
 */
#define MAX_GROUP_LINES 20

/* A node, the block it gives and the lines its parse logs: the entry line,
 * the FOD group step's (given here), the sixteen TX FOD lines (of the
 * thresholds the block holds) and the size line.
 */
struct parse_case {
	const char *desc;
	struct prop_def props[MAX_PROPS];
	struct block_bytes writes[MAX_WRITES];
	struct block_words words[MAX_WORDS];
	const char *lines[MAX_GROUP_LINES];
};

#define FOD30 "\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e" \
	"\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\xff"
/* Another 30 bytes, so the two sets read cannot be told apart by chance. */
#define FOD30_B "abcdefghijklmnopqrstuvwxyz0123"
#define EIGHT "\x01\x02\x03\x04\x05\x06\x07\x08"
/* A group of fod_para_group: a version and four set names. */
#define GROUP(version, ...) version "\0" FOUR_NAMES(__VA_ARGS__)
#define FOUR_NAMES(n1, n2, n3, n4) n1 "\0" n2 "\0" n3 "\0" n4 "\0"
/* A row of a shared parser's table: its two or four numbers, as strings. */
#define ROW2(a, b) a "\0" b "\0"
#define ROW4(a, b, c, d) a "\0" b "\0" c "\0" d "\0"
/* A group's words in the block: version, reserved, the four set indices. */
#define GROUP_WORDS(a) (FIELD(multi_tx_config) + (a) * sizeof(struct qv7042_fod_para_group_config))
/* The count line of a list of n strings. */
#define COUNT_LINE(n) GROUP_LINE(": array_len=" #n)
/* A group's summary line: its version in hex and its four texts. */
#define SUMMARY(text) GROUP_LINE(":" text)
#define SUMMARY5(version, n1, n2, n3, n4) \
	SUMMARY(version ", " n1 ", " n2 ", " n3 ", " n4)
/* The four common sets, one per voltage pair, and the line of a group of them. */
#define COMMONS "rx_fod_5v_5v_common", "rx_fod_9v_5v_common", "rx_fod_15v_9v_common", \
	"rx_fod_20v_15v_common"
#define COMMONS_TEXT "rx_fod_5v_5v_common, rx_fod_9v_5v_common, rx_fod_15v_9v_common, " \
	"rx_fod_20v_15v_common"

static const struct parse_case parse_cases[] = {
	/* No list: the count a missing property gives, as the kernel's own
	 * of_property_count_strings (the reader rows above hold tarvel to it).
	 */
	{ "no properties: the defaults", .lines = { COUNT_LINE(-22) } },
	{
		"a few properties",
		{
			PROP_DEF("rx_ss_good_lth", "\x00\x00\x00\x78"),
			PROP_DEF("tx_fod_fop_th", "\x00\x00\x05\x1e"),
			PROP_DEF("gpio_en", "\x12\x34\x56\x78\x00\x00\x00\x01"),
			PROP_DEF("irq_gpio_num", "\x00\x07"), /* too short: stays 0 */
			PROP_DEF("rx_ldo_cfg_5v", EIGHT),
			/* no rx_ldo_cfg_9v, so rx_ldo_cfg_sc is not read */
			PROP_DEF("rx_ldo_cfg_sc", "\x21\x22\x23\x24\x25\x26\x27\x28"),
			PROP_DEF("dummy_config", "\x71\x72\x73\x74\x75\x76\x77"),
			PROP_DEF("tx_fod_th", EIGHT EIGHT),
			PROP_DEF("rx_fod_5v_5v_common", FOD30),
			PROP_DEF("rx_fod_9v_5v_common", FOD30_B),
			/* no rx_fod_9v_5v_tq57n: the sets after it are not read */
			PROP_DEF("rx_fod_9v_5v_rz19k", FOD30),
			PROP_DEF("fod_para_group", "8866\0rx_fod_5v_5v_common\0rx_fod_9v_5v_tq57n\0"
				 "rx_fod_15v_9v_common\0rx_fod_20v_15v_ve741\0"),
			PROP_DEF("rx_epp_pt_ploss", FOD30),
		},
		{
			AT(FIELD(rx_ss_good_lth), "\x78\x00\x00\x00"),
			AT(FIELD(tx_fod_fop), "\x1e\x05\x00\x00"),
			AT(FIELD(gpio_en), "\x78\x56\x34\x12"),
			AT(FIELD(rx_ldo_cfg_5v), EIGHT),
			AT(FIELD(dummy_config), "\x71\x72\x73\x74\x75\x76\x77"),
			AT(FIELD(tx_fod_th), EIGHT EIGHT),
			AT(RX_FOD_ENTRY(0), "\x00" FOD30),
			AT(RX_FOD_ENTRY(1), "\x01" FOD30_B),
			/* version 0x8866; reserved 0; sets 0, 2, 4 and 7 */
			AT(FIELD(multi_tx_config),
			   "\x66\x88\x00\x00"
			   "\x00\x00\x00\x00"
			   "\x00\x00\x00\x00"
			   "\x02\x00\x00\x00"
			   "\x04\x00\x00\x00"
			   "\x07\x00\x00\x00"),
			AT(FIELD(rx_epp_pt_ploss), FOD30),
		},
		.lines = {
			COUNT_LINE(5),
			SUMMARY5("0x8866", "rx_fod_5v_5v_common", "rx_fod_9v_5v_tq57n",
				 "rx_fod_15v_9v_common", "rx_fod_20v_15v_ve741"),
		},
	},
	{
		"no rx_ldo_cfg_5v, version 8865: nothing read",
		{
			PROP_DEF("rx_ldo_cfg_9v", EIGHT),
			PROP_DEF("rx_ldo_cfg_sc", EIGHT),
			PROP_DEF("fod_para_group", "8865\0rx_fod_5v_5v_common\0"),
		},
		.lines = { COUNT_LINE(2), ERR_LINE("invalid tx version=34917") },
	},
	/* The error paths of the FOD groups, each with its lines and levels. */
	{
		"version -1: rejected",
		{ PROP_DEF("fod_para_group", GROUP("-1", COMMONS)) },
		.lines = { COUNT_LINE(5), ERR_LINE("invalid tx version=-1") },
	},
	{
		"version g after a group: the step ends without a line",
		{ PROP_DEF("fod_para_group", GROUP("8866", COMMONS) GROUP("g", COMMONS)) },
		.words = { WORDS(GROUP_WORDS(0), 0x8866, 0, 0, 1, 4, 6) },
		.lines = { COUNT_LINE(10) },
	},
	{
		"version 8866 and a blank: no line",
		{ PROP_DEF("fod_para_group", GROUP("8866 ", COMMONS)) },
		.lines = { COUNT_LINE(5) },
	},
	{
		"version empty: no line",
		{ PROP_DEF("fod_para_group", GROUP("", COMMONS)) },
		.lines = { COUNT_LINE(5) },
	},
	{
		"version beyond 32 signed bits: no line",
		{ PROP_DEF("fod_para_group", GROUP("80000000", COMMONS)) },
		.lines = { COUNT_LINE(5) },
	},
	{
		"version texts 0x, 0X, + and a newline",
		{
			PROP_DEF("fod_para_group", GROUP("0x8866", COMMONS) GROUP("0X8867", COMMONS)
				 GROUP("+8868", COMMONS) GROUP("8869\n", COMMONS)),
		},
		.words = {
			WORDS(GROUP_WORDS(0), 0x8866, 0, 0, 1, 4, 6,
			      0x8867, 0, 0, 1, 4, 6,
			      0x8868, 0, 0, 1, 4, 6,
			      0x8869, 0, 0, 1, 4, 6),
		},
		.lines = {
			COUNT_LINE(20),
			SUMMARY("0x8866, " COMMONS_TEXT), SUMMARY("0x8867, " COMMONS_TEXT),
			SUMMARY("0x8868, " COMMONS_TEXT), SUMMARY("0x8869, " COMMONS_TEXT),
		},
	},
	{
		"a name of no set in each column",
		{
			PROP_DEF("fod_para_group", GROUP("8866", "rx_fod_5v_5v_commonx",
							 "rx_fod_9v_5v_common_x", "RX_FOD_15V_9V_COMMON",
							 "rx_fod_20v_15v_tq57n_")),
		},
		.words = { WORDS(GROUP_WORDS(0), 0x8866) },
		.lines = {
			COUNT_LINE(5),
			ERR_LINE("invalid index of RX_FOD_5V_5V"),
			ERR_LINE("invalid index of RX_FOD_9V_5V"),
			ERR_LINE("invalid index of RX_FOD_15V_9V"),
			ERR_LINE("invalid index of RX_FOD_20V_15V"),
			SUMMARY5("0x8866", "rx_fod_5v_5v_commonx", "rx_fod_9v_5v_common_x",
				 "RX_FOD_15V_9V_COMMON", "rx_fod_20v_15v_tq57n_"),
		},
	},
	{
		"a name of 40 characters: its first 29 kept",
		{
			PROP_DEF("fod_para_group", GROUP("8866", "rx_fod_5v_5v_common",
							 "rx_fod_9v_5v_common_0123456789abcdefghij",
							 "rx_fod_15v_9v_common", "rx_fod_20v_15v_common")),
		},
		.words = { WORDS(GROUP_WORDS(0), 0x8866, 0, 0, 0, 4, 6) },
		.lines = {
			COUNT_LINE(5),
			ERR_LINE("invalid index of RX_FOD_9V_5V"),
			SUMMARY5("0x8866", "rx_fod_5v_5v_common", "rx_fod_9v_5v_common_012345678",
				 "rx_fod_15v_9v_common", "rx_fod_20v_15v_common"),
		},
	},
	{
		"beginnings of names and the empty text",
		{
			PROP_DEF("fod_para_group", GROUP("8866", "rx", "rx_fod_9v_5v", "",
							 "rx_fod_20v_15v")),
		},
		.words = { WORDS(GROUP_WORDS(0), 0x8866, 0, 0, 1, 0, 6) },
		.lines = { COUNT_LINE(5), SUMMARY("0x8866, rx, rx_fod_9v_5v, , rx_fod_20v_15v") },
	},
	{
		"3 strings: no summary",
		{ PROP_DEF("fod_para_group", "8866\0rx_fod_5v_5v_common\0rx_fod_9v_5v_tq57n\0") },
		.words = { WORDS(GROUP_WORDS(0), 0x8866, 0, 0, 2) },
		.lines = { COUNT_LINE(3) },
	},
	{
		"7 strings: the whole group summed up",
		{
			PROP_DEF("fod_para_group", GROUP("8866", COMMONS)
				 "8867\0rx_fod_5v_5v_common\0"),
		},
		.words = { WORDS(GROUP_WORDS(0), 0x8866, 0, 0, 1, 4, 6, 0x8867) },
		.lines = { COUNT_LINE(7), SUMMARY("0x8866, " COMMONS_TEXT) },
	},
	{
		"group 1's version rejected: no summary, the LDOs still read",
		{
			PROP_DEF("fod_para_group", GROUP("8866", COMMONS) GROUP("8865", COMMONS)),
			PROP_DEF("rx_ldo_cfg_5v", EIGHT),
		},
		.writes = { AT(FIELD(rx_ldo_cfg_5v), EIGHT) },
		.words = { WORDS(GROUP_WORDS(0), 0x8866, 0, 0, 1, 4, 6) },
		.lines = { COUNT_LINE(10), ERR_LINE("invalid tx version=34917") },
	},
	/* Every table at its maximum: the nine RX FOD sets, fifteen FOD groups
	 * (75 strings) and the shared parsers' three tables (3, 7 and 10 rows).
	 */
	{
		"every table at its maximum",
		{
			PROP_DEF("rx_fod_5v_5v_common", FOD30),
			PROP_DEF("rx_fod_9v_5v_common", FOD30_B),
			PROP_DEF("rx_fod_9v_5v_tq57n", FOD30),
			PROP_DEF("rx_fod_9v_5v_rz19k", FOD30_B),
			PROP_DEF("rx_fod_15v_9v_common", FOD30),
			PROP_DEF("rx_fod_15v_9v_tq57n", FOD30_B),
			PROP_DEF("rx_fod_20v_15v_common", FOD30),
			PROP_DEF("rx_fod_20v_15v_ve741", FOD30_B),
			PROP_DEF("rx_fod_20v_15v_tq57n", FOD30),
			PROP_DEF("fod_para_group",
				 GROUP("8866", "rx_fod_5v_5v_common", "rx_fod_9v_5v_common",
				       "rx_fod_15v_9v_common", "rx_fod_20v_15v_common")
				 GROUP("8977", "rx_fod_5v_5v_common", "rx_fod_9v_5v_tq57n",
				       "rx_fod_15v_9v_common", "rx_fod_20v_15v_ve741")
				 GROUP("8a88", "rx_fod_5v_5v_common", "rx_fod_9v_5v_rz19k",
				       "rx_fod_15v_9v_common", "rx_fod_20v_15v_tq57n")
				 GROUP("8b99", "rx_fod_5v_5v_common", "rx_fod_9v_5v_common",
				       "rx_fod_15v_9v_tq57n", "rx_fod_20v_15v_ve741")
				 GROUP("8caa", "rx_fod_5v_5v_common", "rx_fod_9v_5v_tq57n",
				       "rx_fod_15v_9v_tq57n", "rx_fod_20v_15v_tq57n")
				 GROUP("8dbb", "rx_fod_5v_5v_common", "rx_fod_9v_5v_rz19k",
				       "rx_fod_15v_9v_tq57n", "rx_fod_20v_15v_common")
				 GROUP("8ecc", "rx_fod_5v_5v_common", "rx_fod_9v_5v_common",
				       "rx_fod_15v_9v_common", "rx_fod_20v_15v_tq57n")
				 GROUP("8fdd", "rx_fod_5v_5v_common", "rx_fod_9v_5v_tq57n",
				       "rx_fod_15v_9v_common", "rx_fod_20v_15v_common")
				 GROUP("90ee", "rx_fod_5v_5v_common", "rx_fod_9v_5v_rz19k",
				       "rx_fod_15v_9v_common", "rx_fod_20v_15v_ve741")
				 GROUP("91ff", "rx_fod_5v_5v_common", "rx_fod_9v_5v_common",
				       "rx_fod_15v_9v_tq57n", "rx_fod_20v_15v_common")
				 GROUP("9310", "rx_fod_5v_5v_common", "rx_fod_9v_5v_tq57n",
				       "rx_fod_15v_9v_tq57n", "rx_fod_20v_15v_ve741")
				 GROUP("9421", "rx_fod_5v_5v_common", "rx_fod_9v_5v_rz19k",
				       "rx_fod_15v_9v_tq57n", "rx_fod_20v_15v_tq57n")
				 GROUP("9532", "rx_fod_5v_5v_common", "rx_fod_9v_5v_common",
				       "rx_fod_15v_9v_common", "rx_fod_20v_15v_ve741")
				 GROUP("9643", "rx_fod_5v_5v_common", "rx_fod_9v_5v_tq57n",
				       "rx_fod_15v_9v_common", "rx_fod_20v_15v_tq57n")
				 GROUP("9754", "rx_fod_5v_5v_common", "rx_fod_9v_5v_rz19k",
				       "rx_fod_15v_9v_common", "rx_fod_20v_15v_common")),
			PROP_DEF("rx_temp_para", ROW4("-100", "0", "500", "-50")
				 ROW4("0", "400", "1300", "380") ROW4("400", "450", "1000", "430")),
			PROP_DEF("rx_time_para", ROW2("0", "1300") ROW2("1800", "1100")
				 ROW2("3600", "900") ROW2("7200", "700") ROW2("10800", "600")
				 ROW2("14400", "500") ROW2("86400", "-1")),
			PROP_DEF("rx_mode_cfg_para", ROW2("5000", "1") ROW2("9000", "2")
				 ROW2("12000", "2") ROW2("15000", "3") ROW2("18000", "4")
				 ROW2("20000", "5") ROW2("5500", "6") ROW2("9500", "7")
				 ROW2("10000", "0") ROW2("11000", "255")),
		},
		{
			AT(RX_FOD_ENTRY(0), "\x00" FOD30), AT(RX_FOD_ENTRY(1), "\x01" FOD30_B),
			AT(RX_FOD_ENTRY(2), "\x02" FOD30), AT(RX_FOD_ENTRY(3), "\x03" FOD30_B),
			AT(RX_FOD_ENTRY(4), "\x04" FOD30), AT(RX_FOD_ENTRY(5), "\x05" FOD30_B),
			AT(RX_FOD_ENTRY(6), "\x06" FOD30), AT(RX_FOD_ENTRY(7), "\x07" FOD30_B),
			AT(RX_FOD_ENTRY(8), "\x08" FOD30),
		},
		{
			/* version, reserved, then the sets of 5V_5V, 9V_5V, 15V_9V, 20V_15V */
			WORDS(GROUP_WORDS(0),
			      0x8866, 0, 0, 1, 4, 6,
			      0x8977, 0, 0, 2, 4, 7,
			      0x8a88, 0, 0, 3, 4, 8,
			      0x8b99, 0, 0, 1, 5, 7,
			      0x8caa, 0, 0, 2, 5, 8,
			      0x8dbb, 0, 0, 3, 5, 6,
			      0x8ecc, 0, 0, 1, 4, 8,
			      0x8fdd, 0, 0, 2, 4, 6,
			      0x90ee, 0, 0, 3, 4, 7,
			      0x91ff, 0, 0, 1, 5, 6,
			      0x9310, 0, 0, 2, 5, 7,
			      0x9421, 0, 0, 3, 5, 8,
			      0x9532, 0, 0, 1, 4, 7,
			      0x9643, 0, 0, 2, 4, 8,
			      0x9754, 0, 0, 3, 4, 6),
			/* temp_lth, temp_hth, iout_max, temp_back */
			WORDS(FIELD(temp_para),
			      -100, 0, 500, -50,
			      0, 400, 1300, 380,
			      400, 450, 1000, 430),
			/* time_th, iout_max */
			WORDS(FIELD(time_para),
			      0, 1300, 1800, 1100, 3600, 900, 7200, 700, 10800, 600, 14400, 500,
			      86400, -1),
			/* vout, then ask_mode_cfg's byte and three bytes of padding */
			WORDS(FIELD(mode_cfg_para),
			      5000, 1, 9000, 2, 12000, 2, 15000, 3, 18000, 4, 20000, 5,
			      5500, 6, 9500, 7, 10000, 0, 11000, 255),
		},
		{
			COUNT_LINE(75),
			SUMMARY5("0x8866", "rx_fod_5v_5v_common", "rx_fod_9v_5v_common",
				 "rx_fod_15v_9v_common", "rx_fod_20v_15v_common"),
			SUMMARY5("0x8977", "rx_fod_5v_5v_common", "rx_fod_9v_5v_tq57n",
				 "rx_fod_15v_9v_common", "rx_fod_20v_15v_ve741"),
			SUMMARY5("0x8a88", "rx_fod_5v_5v_common", "rx_fod_9v_5v_rz19k",
				 "rx_fod_15v_9v_common", "rx_fod_20v_15v_tq57n"),
			SUMMARY5("0x8b99", "rx_fod_5v_5v_common", "rx_fod_9v_5v_common",
				 "rx_fod_15v_9v_tq57n", "rx_fod_20v_15v_ve741"),
			SUMMARY5("0x8caa", "rx_fod_5v_5v_common", "rx_fod_9v_5v_tq57n",
				 "rx_fod_15v_9v_tq57n", "rx_fod_20v_15v_tq57n"),
			SUMMARY5("0x8dbb", "rx_fod_5v_5v_common", "rx_fod_9v_5v_rz19k",
				 "rx_fod_15v_9v_tq57n", "rx_fod_20v_15v_common"),
			SUMMARY5("0x8ecc", "rx_fod_5v_5v_common", "rx_fod_9v_5v_common",
				 "rx_fod_15v_9v_common", "rx_fod_20v_15v_tq57n"),
			SUMMARY5("0x8fdd", "rx_fod_5v_5v_common", "rx_fod_9v_5v_tq57n",
				 "rx_fod_15v_9v_common", "rx_fod_20v_15v_common"),
			SUMMARY5("0x90ee", "rx_fod_5v_5v_common", "rx_fod_9v_5v_rz19k",
				 "rx_fod_15v_9v_common", "rx_fod_20v_15v_ve741"),
			SUMMARY5("0x91ff", "rx_fod_5v_5v_common", "rx_fod_9v_5v_common",
				 "rx_fod_15v_9v_tq57n", "rx_fod_20v_15v_common"),
			SUMMARY5("0x9310", "rx_fod_5v_5v_common", "rx_fod_9v_5v_tq57n",
				 "rx_fod_15v_9v_tq57n", "rx_fod_20v_15v_ve741"),
			SUMMARY5("0x9421", "rx_fod_5v_5v_common", "rx_fod_9v_5v_rz19k",
				 "rx_fod_15v_9v_tq57n", "rx_fod_20v_15v_tq57n"),
			SUMMARY5("0x9532", "rx_fod_5v_5v_common", "rx_fod_9v_5v_common",
				 "rx_fod_15v_9v_common", "rx_fod_20v_15v_ve741"),
			SUMMARY5("0x9643", "rx_fod_5v_5v_common", "rx_fod_9v_5v_tq57n",
				 "rx_fod_15v_9v_common", "rx_fod_20v_15v_tq57n"),
			SUMMARY5("0x9754", "rx_fod_5v_5v_common", "rx_fod_9v_5v_rz19k",
				 "rx_fod_15v_9v_common", "rx_fod_20v_15v_common"),
		},
	},
};

static void parse_case_desc(const struct parse_case *c, char *desc)
{
	strscpy(desc, c->desc, KUNIT_PARAM_DESC_SIZE);
}

KUNIT_ARRAY_PARAM(parse, parse_cases, parse_case_desc);

static int count_props(const struct prop_def *defs)
{
	int n = 0;

	while (n < MAX_PROPS && defs[n].name)
		n++;
	return n;
}

/* Compares the whole block with what is expected and names the first byte
 * that differs, so a fault shows as one line with its offset.
 */
static void expect_block(struct kunit *test, const u8 *got, const u8 *want)
{
	int first = -1, differ = 0, i;

	for (i = 0; i < QV7042_ADSP_CONFIG_SIZE; i++) {
		if (got[i] != want[i]) {
			if (first < 0)
				first = i;
			differ++;
		}
	}
	if (first >= 0)
		KUNIT_FAIL(test, "%d bytes differ, the first at offset %d: 0x%02x, expected 0x%02x",
			   differ, first, got[first], want[first]);
}

static void put_le32(u8 *at, u32 value)
{
	__le32 v = cpu_to_le32(value);

	memcpy(at, &v, sizeof(v));
}

/* A line of the expected log, formatted here. */
static const char *line_of(struct kunit *test, const char *fmt, int a, int b)
{
	char *line = kunit_kmalloc(test, LOG_LINE_MAX, GFP_KERNEL);

	KUNIT_ASSERT_NOT_NULL(test, line);
	snprintf(line, LOG_LINE_MAX, fmt, a, b);
	return line;
}

/* The lines of a full parse: the entry line, the FOD group step's, one line
 * for each TX FOD threshold the block holds, and the size line.
 */
static int parse_lines(struct kunit *test, const struct parse_case *c, const u8 *block,
		       const char **lines)
{
	int n = 0, i;

	lines[n++] = ENTRY_LINE;
	for (i = 0; i < MAX_GROUP_LINES && c->lines[i]; i++)
		lines[n++] = c->lines[i];
	for (i = 0; i < TX_FOD_LINES; i++)
		lines[n++] = line_of(test, INFO_LINE("qv7042_parse_tx_fod_para: %d = 0x%x"), i,
				     block[FIELD(tx_fod_th) + i]);
	lines[n++] = line_of(test, INFO_LINE("qv7042_adsp_parse_dts size %d"),
			     QV7042_ADSP_CONFIG_SIZE, 0);
	return n;
}

#define PARSE_LINES_MAX (MAX_GROUP_LINES + TX_FOD_LINES + 2)

static void parse_fills_block(struct kunit *test)
{
	const struct parse_case *c = test->param_value;
	struct device_node *np = kunit_node(test, c->props, count_props(c->props));
	struct qv7042_adsp_config *block = NULL, *again = NULL;
	u8 *want = kunit_kzalloc(test, QV7042_ADSP_CONFIG_SIZE, GFP_KERNEL);
	const char **want_lines = kunit_kcalloc(test, PARSE_LINES_MAX, sizeof(char *), GFP_KERNEL);
	char **lines = kunit_kcalloc(test, PARSE_LINES_MAX, sizeof(char *), GFP_KERNEL);
	u32 size = 0;
	u64 mark;
	int rc, i, j, n;

	KUNIT_ASSERT_NOT_ERR_OR_NULL(test, want);
	KUNIT_ASSERT_NOT_ERR_OR_NULL(test, want_lines);
	KUNIT_ASSERT_NOT_ERR_OR_NULL(test, lines);
	KUNIT_ASSERT_NOT_NULL_MSG(test, c->lines[0], "the row gives no log lines");
	for (i = 0; i < ARRAY_SIZE(parse_defaults); i++)
		put_le32(want + parse_defaults[i].offset, parse_defaults[i].value);
	for (i = 0; i < MAX_WRITES && c->writes[i].bytes; i++)
		memcpy(want + c->writes[i].offset, c->writes[i].bytes, c->writes[i].len);
	for (i = 0; i < MAX_WORDS && c->words[i].values; i++)
		for (j = 0; j < c->words[i].n; j++)
			put_le32(want + c->words[i].offset + 4 * j, c->words[i].values[j]);

	mark = log_mark();
	rc = qv7042_adsp_parse_dts(np, &block, &size);
	n = log_since(test, mark, lines, PARSE_LINES_MAX);
	KUNIT_ASSERT_EQ(test, rc, 0);
	KUNIT_EXPECT_EQ(test, size, (u32)QV7042_ADSP_CONFIG_SIZE);
	KUNIT_ASSERT_NOT_NULL(test, block);
	expect_block(test, (const u8 *)block, want);
	expect_lines(test, lines, min(n, PARSE_LINES_MAX), want_lines,
		     parse_lines(test, c, want, want_lines));
	if (n > PARSE_LINES_MAX)
		KUNIT_FAIL(test, "%d log lines, more than the %d a parse can log", n,
			   PARSE_LINES_MAX);

	/* A second parse of the same node: a new block, the same bytes. */
	rc = qv7042_adsp_parse_dts(np, &again, &size);
	KUNIT_EXPECT_EQ(test, rc, 0);
	if (again) {
		KUNIT_EXPECT_PTR_NE(test, again, block);
		expect_block(test, (const u8 *)again, (const u8 *)block);
	}
	kfree(again);
	kfree(block);
}

/* np, para or size null: -EINVAL, neither out-pointer written, and the
 * entry line then the error line logged (a null size, which the module
 * refuses too, with the same line).
 */
struct null_case {
	const char *desc;
	bool np, para, size;
};

static const struct null_case null_cases[] = {
	{ "np null", false, true, true },
	{ "para null", true, false, true },
	{ "size null", true, true, false },
};

static const char *const null_lines[] = { ENTRY_LINE, ERR_LINE("np or para is null") };

static void null_case_desc(const struct null_case *c, char *desc)
{
	strscpy(desc, c->desc, KUNIT_PARAM_DESC_SIZE);
}

KUNIT_ARRAY_PARAM(null_args, null_cases, null_case_desc);

static void parse_null_argument(struct kunit *test)
{
	static struct qv7042_adsp_config sentinel;
	static const struct prop_def props[] = { PROP_DEF("rx_ss_good_lth", "\x00\x00\x00\x01") };
	const struct null_case *c = test->param_value;
	struct device_node *np = kunit_node(test, props, ARRAY_SIZE(props));
	struct qv7042_adsp_config *para = &sentinel;
	u32 size = U32_UNTOUCHED;
	char *lines[ARRAY_SIZE(null_lines) + 1];
	u64 mark = log_mark();
	int rc = qv7042_adsp_parse_dts(c->np ? np : NULL, c->para ? &para : NULL,
				       c->size ? &size : NULL);
	int n = log_since(test, mark, lines, ARRAY_SIZE(lines));

	KUNIT_EXPECT_EQ(test, rc, -EINVAL);
	expect_lines(test, lines, min_t(int, n, ARRAY_SIZE(lines)), null_lines,
		     ARRAY_SIZE(null_lines));
	KUNIT_EXPECT_PTR_EQ(test, para, &sentinel);
	KUNIT_EXPECT_EQ(test, size, U32_UNTOUCHED);
	if (para != &sentinel)
		kfree(para);
}

/* The rows of each table, said before the cases run: the harness compares
 * them with the rows KTAP reports, so a row that never ran is seen.
 */
static int qv7042_kunit_rows(struct kunit_suite *suite)
{
	pr_info("%s: rows tarvel_reader_vs_kernel=%zu parse_fills_block=%zu parse_null_argument=%zu\n",
		suite->name, ARRAY_SIZE(reader_cases),
		ARRAY_SIZE(parse_cases), ARRAY_SIZE(null_cases));
	return 0;
}

static struct kunit_case qv7042_adsp_dts_kunit_cases[] = {
	KUNIT_CASE_PARAM(tarvel_reader_vs_kernel, reader_gen_params),
	KUNIT_CASE_PARAM(parse_fills_block, parse_gen_params),
	KUNIT_CASE_PARAM(parse_null_argument, null_args_gen_params),
	{}
};

static struct kunit_suite qv7042_adsp_dts_kunit_suite = {
	.name = "qv7042_adsp_dts_kunit",
	.suite_init = qv7042_kunit_rows,
	.test_cases = qv7042_adsp_dts_kunit_cases,
};

kunit_test_suites(&qv7042_adsp_dts_kunit_suite);

MODULE_LICENSE("GPL v2");
MODULE_DESCRIPTION("KUnit tests of tarvel's readers and qv7042_adsp_parse_dts");
