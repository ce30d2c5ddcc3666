#!/usr/bin/env python3
# The verdict on a gki boot, from guest reports written here line by line: what the boot
# log must show, the unsigned module's refusal, and the planted faults with panic_on_oops;
# and on the clang kernel's reports of the planted reads past a local array. Each case
# starts from a report that passes and changes one thing. Run by ctest as harness.verdict.
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "kernel", "harness"))

from clang_kernel import GKI_BOOT_LOG  # noqa: E402
from kernel_record import Kernel  # noqa: E402
from protocol import PREFIX, Report  # noqa: E402
from verdict import TAINT, check_boot_log, check_planted, check_unsigned_refused  # noqa: E402

KERNEL = Kernel(name="gki", release="test", image="", build_dir="", make_vars=[], busybox="",
                nm="", checkers=frozenset({"kunit", "cfi", "ubsan", "modsig"}),
                boot_log=GKI_BOOT_LOG, signed_modules=True, panic_on_oops=True)
CLEAN_TAINT = TAINT["O"] | TAINT["N"]

BOOT = ["CPU features: detected: Memory Tagging Extension",
        "mem auto-init: stack:all(zero), heap alloc:on, heap free:on",
        "kfence: initialized - using 524288 bytes for 63 objects at 0x1-0x2",
        "KASLR enabled"]
REFUSED = ["@@ unsigned tarvel refused: insmod: can't insert 'tarvel.unsigned.ko': "
           "Key was rejected by service"]
REJECTED_LOG = ["Loading of unsigned module is rejected"]
PLANTED = [
    "@@ panic_on_oops 1", "@@ planted", "@@ insmod qv7042_planted ok",
    "@@ planted bounds exit 139",
    "@D bounds Internal error: BRK handler: 00000000f2005512 [#1] PREEMPT SMP",
    "@D bounds pc : qv7042_planted_index_past+0x6c/0x78 [qv7042_planted]",
    "@@ planted local-bounds exit 139",
    "@D local-bounds Internal error: BRK handler: 00000000f2000001 [#2] PREEMPT SMP",
    "@D local-bounds pc : qv7042_planted_read_local+0x6c/0x78 [qv7042_planted]",
    "@@ planted cfi exit 139",
    "@D cfi CFI failure at qv7042_planted_call_as_other+0x2c/0x910 [qv7042_planted]",
    "@D cfi Internal error: Oops - CFI: 0000000000000000 [#3] PREEMPT SMP",
    f"@@ tainted planted {CLEAN_TAINT | TAINT['D']}", "@@ end"]


def report(boot=BOOT, refused=REFUSED, rejected=REJECTED_LOG, planted=PLANTED):
    records = [f"{PREFIX['kmsg']} 6,{i},0,-;{t}" for i, t in enumerate(boot + rejected)]
    return Report(records + refused + planted)


def without(lines, text):
    return [l for l in lines if text not in l]


def replaced(lines, old, new):
    return [l.replace(old, new) for l in lines]


# (name, report, whether the verdict fails, a word the failure must name)
CASES = [
    ("all shown", report(), False, ""),
    ("no MTE", report(boot=BOOT[1:]), True, "MTE"),
    ("allocations not zeroed", report(boot=replaced(BOOT, "heap alloc:on", "heap alloc:off")),
     True, "zeroed"),
    ("frees not zeroed", report(boot=replaced(BOOT, "heap free:on", "heap free:off")), True,
     "zeroed"),
    ("no KFENCE", report(boot=without(BOOT, "kfence")), True, "KFENCE"),
    ("KASLR off", report(boot=replaced(BOOT, "KASLR enabled", "KASLR disabled due to lack of "
                                       "seed")), True, "KASLR"),
    ("unsigned module loaded", report(refused=["@@ unsigned tarvel loaded"]), True,
     "unsigned"),
    ("refused for another reason", report(refused=replaced(REFUSED, "Key was rejected by service",
                                                             "Invalid argument")), True,
     "unsigned"),
    ("no refusal in the log", report(rejected=[]), True, "unsigned"),
    ("panic_on_oops was off", report(planted=replaced(PLANTED, "panic_on_oops 1",
                                                      "panic_on_oops 0")), True, "panic_on_oops"),
    ("array-bounds trap missing", report(planted=without(PLANTED, "f2005512")), True,
     "array-bounds"),
    ("array-bounds trap of another check", report(planted=replaced(PLANTED, "f2005512",
                                                                   "f2005503")), True,
     "array-bounds"),
    ("array-bounds trap elsewhere", report(planted=replaced(PLANTED, "qv7042_planted_index_past",
                                                            "qv7042_planted_bounds")), True,
     "array-bounds"),
    ("array-bounds read returned", report(planted=replaced(PLANTED, "bounds exit 139",
                                                           "bounds exit 0")), True, "returned"),
    ("local-bounds trap missing", report(planted=without(PLANTED, "f2000001")), True,
     "local-bounds"),
    ("local-bounds trap elsewhere", report(planted=replaced(PLANTED, "qv7042_planted_read_local",
                                                            "qv7042_planted_local_bounds")),
     True, "local-bounds"),
    ("kCFI not caught", report(planted=without(PLANTED, "CFI failure")), True, "kCFI"),
    ("taint without the oopses' D", report(planted=replaced(
        PLANTED, f"tainted planted {CLEAN_TAINT | TAINT['D']}", f"tainted planted {CLEAN_TAINT}")),
     True, "taint"),
    ("a warning after an oops", report(planted=PLANTED[:6] + [
        "@D bounds WARNING: CPU: 0 PID: 0 at ct_kernel_exit+0x94/0xa0"] + replaced(
        PLANTED[6:], f"tainted planted {CLEAN_TAINT | TAINT['D']}",
        f"tainted planted {CLEAN_TAINT | TAINT['D'] | TAINT['W']}")), False, ""),
    ("a panic after the planted faults", report(planted=PLANTED + [
        "Kernel panic - not syncing: BRK handler: Fatal exception"]), True, "panic"),
]


class GkiVerdict(unittest.TestCase):
    def test_cases(self):
        for name, r, fails, word in CASES:
            with self.subTest(name):
                check_boot_log(r, KERNEL)
                check_unsigned_refused(r)
                check_planted(r, KERNEL, CLEAN_TAINT)
                self.assertEqual(bool(r.problems), fails, r.problems)
                if fails:
                    self.assertTrue(any(word in p for p in r.problems), r.problems)


# The debug kernel's planted reads past a local array: reported, not trapped, so each read
# returns. The index: UBSAN's report (the source line; the function in its stack), then
# KASAN's report of the same read; the read through a pointer: KASAN's alone.
CLANG = Kernel(name="clang", release="test", image="", build_dir="", make_vars=[], busybox="",
               nm="", checkers=frozenset({"kasan-stack", "ubsan-report"}))
STACK_READS = [
    "@@ panic_on_oops 0", "@@ planted", "@@ insmod qv7042_planted ok",
    "@D bounds qv7042_planted: bounds read",
    "@D bounds UBSAN: array-index-out-of-bounds in /tmp/k/kbuild/qv7042_planted.cpp:17:9",
    "@D bounds Call trace:",
    "@D bounds  qv7042_planted_index_past+0x224/0x240 [qv7042_planted]",
    "@D bounds  qv7042_planted_bounds+0x2c/0x4c [qv7042_planted]",
    "@D bounds BUG: KASAN: stack-out-of-bounds in qv7042_planted_index_past+0x1fc/0x240 "
    "[qv7042_planted]",
    "@D bounds Call trace:",
    "@D bounds  qv7042_planted_index_past+0x1fc/0x240 [qv7042_planted]",
    "@D bounds qv7042_planted: bounds read 29129328 (not trapped)",
    "@@ planted bounds exit 0",
    "@D local-bounds qv7042_planted: local-bounds read",
    "@D local-bounds BUG: KASAN: stack-out-of-bounds in qv7042_planted_read_local+0x1fc/0x214 "
    "[qv7042_planted]",
    "@D local-bounds Call trace:",
    "@D local-bounds  qv7042_planted_read_local+0x1fc/0x214 [qv7042_planted]",
    "@D local-bounds qv7042_planted: local-bounds read 38500976 (not trapped)",
    "@@ planted local-bounds exit 0",
    "@@ tainted planted 0", "@@ end"]
# (name, the report's lines, whether the verdict fails, a word the failure must name)
CLANG_CASES = [
    ("all reported", STACK_READS, False, ""),
    ("no UBSAN report", without(STACK_READS, "UBSAN:"), True, "UBSAN's report"),
    ("UBSAN's report of another check",
     replaced(STACK_READS, "array-index-out-of-bounds", "shift-out-of-bounds"), True,
     "UBSAN's report"),
    ("UBSAN's report of another file",
     replaced(STACK_READS, "qv7042_planted.cpp", "qv7042_planted_glue.c"), True,
     "UBSAN's report"),
    ("UBSAN's report twice", STACK_READS[:5] + STACK_READS[4:], True, "UBSAN's report"),
    ("the index's KASAN report missing",
     [l for l in STACK_READS if not l.startswith("@D bounds BUG:")], True,
     "index past a local array (KASAN"),
    ("the index's KASAN report of another kind",
     replaced(STACK_READS, "stack-out-of-bounds in qv7042_planted_index_past",
              "slab-out-of-bounds in qv7042_planted_index_past"), True,
     "index past a local array (KASAN"),
    ("the pointer's KASAN report missing",
     [l for l in STACK_READS if not l.startswith("@D local-bounds BUG:")], True,
     "pointer past a local array"),
    ("the pointer's KASAN report naming another function",
     replaced(STACK_READS, "qv7042_planted_read_local+", "qv7042_planted_local_bounds+"), True,
     "pointer past a local array"),
]


class ClangStackReads(unittest.TestCase):
    def test_cases(self):
        for name, lines, fails, word in CLANG_CASES:
            with self.subTest(name):
                r = Report(lines)
                check_planted(r, CLANG, 0)
                self.assertEqual(bool(r.problems), fails, r.problems)
                if fails:
                    self.assertTrue(any(word in p for p in r.problems), r.problems)


if __name__ == "__main__":
    unittest.main()
