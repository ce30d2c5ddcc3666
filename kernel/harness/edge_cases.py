#!/usr/bin/env python3
# kernel/harness/edge_cases.py OUTDIR: writes one small .dts per row of the table below, for the
# kernel-against-host comparison of make test-kernel.
"""Each case is where the host's stand-ins for the kernel (kstrtoint, of_get_property, the
printk formatting) could part from the real thing: numbers at and past the edges of what
kstrtoint takes, properties shorter, longer or emptier than read, string lists without a
terminator or with too many entries, and text with bytes the kernel log escapes. The host and
the kernel must give the same block and the same lines for each."""

import os
import sys

# A valid first row, so that a rejected value shows as a table cut short after one row.
TIME_ROW = '"10", "100"'

# kstrtoint(text, 10): what it takes, in rows that all parse when both sides agree...
ACCEPTED = ('rx_temp_para = "+5", "-0", "007", "2147483647", "-2147483648", "5\\n", "0", '
            '"-1", "0012", "+0", "-07", "99";')
# ... and what it refuses, each as the second row of rx_time_para.
REJECTED = {
    "hex_prefix": "0x10", "octal_prefix_base10": "0o7", "space_before": " 5",
    "space_after": "5 ", "tab_before": "\\t5", "empty": "", "plus_only": "+",
    "minus_only": "-", "int_max_plus_1": "2147483648", "int_min_minus_1": "-2147483649",
    "two_newlines": "5\\n\\n", "newline_first": "\\n5", "plus_minus": "+-5",
    "trailing_letter": "5x", "u32_wrap": "4294967296", "underscore": "1_000",
}

CASES = {
    "kstrtoint_accepted": ACCEPTED,
    **{f"kstrtoint_{name}": f'rx_time_para = {TIME_ROW}, "20", "{text}";'
       for name, text in REJECTED.items()},
    # ask_mode_cfg is one byte: 0 and 255 fit, -1 and 256 end the table.
    "mode_cfg_byte_edges": 'rx_mode_cfg_para = "5000", "0", "9000", "255", "12000", "256", '
                           '"15000", "1";',
    "mode_cfg_negative": 'rx_mode_cfg_para = "5000", "-1";',
    # Byte arrays and words of every length around the one read.
    "lengths_empty": "tx_fod_th; rx_ss_good_lth; dummy_config; rx_ldo_cfg_5v; "
                     "rx_epp_cail_ploss; rx_fod_5v_5v_common;",
    "lengths_short": "tx_fod_th = [01 02 03]; rx_ss_good_lth = [00 01 02]; "
                     "dummy_config = [01 02 03 04 05 06]; rx_ldo_cfg_5v = [01 02 03 04 05 06 07];",
    "lengths_long": "tx_fod_th = [" + " ".join(f"{i:02x}" for i in range(1, 18)) + "]; "
                    "rx_ss_good_lth = [00 00 01 02 03]; tx_q_limit = <7 8>; "
                    "dummy_config = [01 02 03 04 05 06 07 08]; "
                    "rx_ldo_cfg_5v = [01 02 03 04 05 06 07 08 09]; "
                    "rx_ldo_cfg_9v = [11 12 13 14 15 16 17 18]; rx_ldo_cfg_sc = [21 22];",
    # String lists: unterminated, empty, too many, exactly the most allowed.
    "strings_unterminated_groups": "fod_para_group = [33 34 39 31 38 00 61 62];",
    "strings_unterminated_table": "rx_temp_para = [31 00 32 00 33 00 34];",
    "strings_one_empty": 'fod_para_group = "";',
    "strings_empty_entries": 'fod_para_group = "34918", "", "rx_fod_9v_5v_common", "", "";',
    "groups_76_strings": "fod_para_group = " + ", ".join(['"34918"'] * 76) + ";",
    "groups_75_strings": "fod_para_group = " + ", ".join(
        ['"34918", "rx_fod_5v_5v_common", "rx_fod_9v_5v_common", "rx_fod_15v_9v_common", '
         '"rx_fod_20v_15v_common"'] * 15) + ";",
    "table_too_many": "rx_temp_para = " + ", ".join(['"1"'] * 13) + ";",
    # Text the log carries as it is: a backslash, a percent sign, control bytes, a byte
    # above 127 and a newline inside one line.
    "text_bytes": 'fod_para_group = "34918", "a\\\\b%s\\tc\\x01d\\xe9", "x\\ny", '
                  '"rx_fod_15v_9v_common", "rx_fod_20v_15v_common";',
    "text_long_name": 'fod_para_group = "34918", "' + "n" * 200 + '", "rx_fod_9v_5v_common", '
                      '"rx_fod_15v_9v_common", "rx_fod_20v_15v_common";',
}


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, props in CASES.items():
        with open(os.path.join(out, f"edge_{name}.dts"), "w") as f:
            f.write("/dts-v1/;\n/ {\n\twlc@3b {\n\t\tcompatible = \"qv7042,adsp\";\n"
                    f"\t\t{props}\n\t}};\n}};\n")


if __name__ == "__main__":
    main()
