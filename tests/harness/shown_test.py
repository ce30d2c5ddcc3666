#!/usr/bin/env python3
# The harness shows the module's log lines as qv7042-dts shows its own (tools/shown_text.h):
# the bytes /dev/kmsg escaped are undone, then what a terminal must not get is escaped
# again, so the host's and the kernel's logs compare. Each case: a /dev/kmsg record's text
# as the kernel writes it, and the line as the tool writes it. Run by ctest as harness.shown.
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "kernel", "harness"))

from protocol import kmsg_record, shown  # noqa: E402

CASES = [
    ("printable", r"6,1,2,-;[I/t] rx_fod_5v_5v_common", b"[I/t] rx_fod_5v_5v_common"),
    ("escape sequence", r"6,1,2,-;a\x1b[2Jb", b"a\\x1b[2Jb"),
    ("newline and tab", r"6,1,2,-;a\x0ab\x09c", b"a\\x0ab\\x09c"),
    ("delete", r"6,1,2,-;a\x7f", b"a\\x7f"),
    ("backslash", r"6,1,2,-;a\x5cx1b", b"a\\x1b"),
    ("utf-8", r"6,1,2,-;\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "é€😀".encode()),
    ("c1 control", r"6,1,2,-;\xc2\x9b2J", b"\\xc2\\x9b2J"),
    ("not utf-8", r"6,1,2,-;\xff\xc0\xaf\xed\xa0\x80", b"\\xff\\xc0\\xaf\\xed\\xa0\\x80"),
    ("cut sequence", r"6,1,2,-;ok\xe2\x82", b"ok\\xe2\\x82"),
]


class Shown(unittest.TestCase):
    def test_kernel_lines_as_the_tool_shows_them(self):
        for name, record, tool_line in CASES:
            with self.subTest(name):
                level, text = kmsg_record(record)
                self.assertEqual(level, 6)
                self.assertEqual(shown(text), tool_line)


if __name__ == "__main__":
    unittest.main()
