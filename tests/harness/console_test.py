#!/usr/bin/env python3
# The harness's reading of the guest's console as it comes (kernel/harness/boot.py): a
# fatal report ends the run within seconds, with its line, even when the guest would
# never exit; the faults planted on purpose do not; a guest that ends cleanly gives its
# lines. A shell script stands in for qemu. Run by ctest as harness.console.
import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "kernel", "harness"))

from boot import run_qemu  # noqa: E402
from commands import HarnessError  # noqa: E402

HANG = "sleep 600"  # a child of the shell: stopping qemu stops what it started
# What the console is still read for after a fatal line (the harness's is longer).
GRACE = 1
# Long enough never to be what ends a case that must end early, on a loaded machine too.
TIMEOUT = 120

# (name, the guest's console, then what it does, the timeout, the failure's words in
# order or None for a run that returns its lines)
CASES = [
    ("ends cleanly", ["@@ init", "@@ end"], "exit 0", TIMEOUT, None),
    ("CFI failure, guest stuck",
     ["@@ init", "CFI failure at qv7042_adsp_parse_dts+0x20c/0x2f0 [qv7042_adsp_dts] "
      "(target: tarvel_read_u32+0x0/0x1a4 [tarvel]; expected type: 0x1b2e6f5a)"], HANG,
     TIMEOUT, ["fatal report", "CFI failure at qv7042_adsp_parse_dts+0x20c"]),
    ("oops in a KUnit row", ["@@ init", "Internal error: Oops: 0000000096000005 [#1] SMP",
                             "pc : parse_fills_block+0x40/0x1a0 [qv7042_adsp_dts_kunit]"],
     HANG, TIMEOUT, ["Internal error: Oops", "console: pc : parse_fills_block"]),
    ("UBSAN trap", ["Internal error: BRK handler: 00000000f2005512 [#1] PREEMPT SMP"], HANG,
     TIMEOUT, ["BRK handler: 00000000f2005512"]),
    ("panic, qemu exits", ["Kernel panic - not syncing: Oops: Fatal exception"], "exit 0",
     TIMEOUT, ["Kernel panic - not syncing"]),
    ("KASAN report, then the guest's echo of it",
     ["UBSAN: array-index-out-of-bounds in adsp_wlc/adsp_wlc.cpp:57",
      "@D checks BUG: KASAN: stack-out-of-bounds in adsp_wlc_parse_rx_temp_para+0x1c0/0x3a8"],
     HANG, TIMEOUT, ["BUG: KASAN: stack-out-of-bounds", "console: UBSAN: array-index"]),
    ("faults planted on purpose", ["@@ init", "@@ planted",
                                   "CFI failure at qv7042_planted_call_as_other+0x2c/0x910",
                                   "@@ end"], "exit 0", TIMEOUT, None),
    ("stuck with nothing fatal", ["@@ init"], HANG, 3, ["time-out after 3 s"]),
    # The guest's kmsg records are its report, not the console's lines; its echo of a
    # line the console showed is not listed twice.
    ("a NULL write, with the guest's lines around it",
     ["@K 6,97,1800743,-;kmemleak: Kernel memory leak detector initialized",
      "KASAN: null-ptr-deref in range [0x0000000000000050-0x0000000000000057]",
      "Internal error: Oops: 0000000096000004 [#1] SMP",
      "@D checks KASAN: null-ptr-deref in range [0x0000000000000050-0x0000000000000057]"],
     HANG, TIMEOUT, ["stopped: Internal error: Oops", "console: KASAN: null-ptr-deref"]),
]
# Words a failure must not hold, and words it must hold once, by case.
ABSENT = {"a NULL write, with the guest's lines around it": ["kmemleak", "@D", "@K"]}
ONCE = {"a NULL write, with the guest's lines around it": ["null-ptr-deref"]}


def script(lines, then):
    return "".join(f"printf '%s\\r\\n' '{l}'\n" for l in lines) + then + "\n"


class Console(unittest.TestCase):
    def test_cases(self):
        for name, lines, then, timeout, words in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as work:
                start = time.monotonic()
                try:
                    got = run_qemu(["sh", "-c", script(lines, then)], work, timeout, GRACE)
                    error = None
                except HarnessError as e:
                    error = str(e)
                took = time.monotonic() - start
                with open(os.path.join(work, "console.log"), "rb") as f:
                    self.assertEqual(f.read().decode().replace("\r", "").split("\n")[:-1],
                                     lines)
                if words is None:
                    self.assertIsNone(error)
                    self.assertEqual(got, lines)
                    continue
                self.assertIsNotNone(error, "the run was meant to fail")
                for w in ABSENT.get(name, []):
                    self.assertNotIn(w, error)
                for w in ONCE.get(name, []):
                    self.assertEqual(error.count(w), 1, error)
                at = 0
                for w in words:
                    self.assertIn(w, error[at:])
                    at = error.index(w, at)
                if then == HANG and timeout == TIMEOUT:
                    # Stopped by the fatal line, not left to the time-out.
                    self.assertLess(took, TIMEOUT / 2)
                    self.assertGreaterEqual(took, GRACE)


if __name__ == "__main__":
    unittest.main()
