#!/usr/bin/env python3
# kernel/guest/kfence_live.awk over KFENCE object lists written here in the kernel's format: the
# objects of the module's allocation wrapper still allocated, per cache, read back as the
# verdict reads the live-object rows. Run with busybox's awk (the guest's) and the host's.
# Run by ctest as harness.kfence_live.
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "kernel", "guest", "kfence_live.awk")
sys.path.insert(0, os.path.join(HERE, "..", "..", "kernel", "harness"))

from verdict import LIVE_ROW  # noqa: E402

N = iter(range(1000))


def obj(cache, alloc, freed=None):
    """One object of /sys/kernel/debug/kfence/objects: its allocation stack (functions),
    and, for a freed one, its freeing stack."""
    lines = [f"kfence-#{next(N)}: 0xffffff801ffec000-0xffffff801ffec44f, size=1104, "
             f"cache={cache}", "", "allocated by task 56 on cpu 0 at 1.234567s:"]
    lines += [f" {f}+0x44/0x94" + (" [qv7042_adsp_dts]" if f.startswith("qv7042") else "")
              if " " not in f else f" {f.split()[0]}+0x44/0x94 {f.split()[1]}" for f in alloc]
    if freed is not None:
        lines += ["", "freed by task 56 on cpu 1 at 1.345678s:"]
        lines += [f" {f}+0x20/0x40" for f in freed]
    return lines + [""]


OURS = ["__kmem_cache_alloc_node", "kmalloc_trace", "qv7042_kzalloc", "qv7042_parse"]
OTHER = ["__kmem_cache_alloc_node", "kmalloc_trace", "alloc_super", "sget_fc"]
UNUSED = ["kfence-#61 unused", "kfence-#62 unused"]
# The guest's pattern of a stack line of the product modules (guest_init.sh).
PRODUCT = "[[](tarvel|adsp_wlc|qv7042_adsp_dts)[]]"

# (name, the object list, the counts expected per cache)
CASES = [
    ("empty", [], {}),
    ("only unused objects", UNUSED, {}),
    ("one held block", obj("kmalloc-2k", OURS), {"kmalloc-2k": 1}),
    ("held in both caches", obj("kmalloc-2k", OURS) + obj("kmalloc-4k", OURS) +
     obj("kmalloc-2k", OURS), {"kmalloc-2k": 2, "kmalloc-4k": 1}),
    ("freed", obj("kmalloc-2k", OURS, freed=["kfree", "qv7042_free"]), {}),
    ("someone else's", obj("kmalloc-2k", OTHER), {}),
    ("someone else's, freed by ours", obj("kmalloc-2k", OTHER, freed=["kfree", "qv7042_kzalloc"]),
     {}),
    ("another module's function of a like name",
     obj("kmalloc-2k", ["__kmem_cache_alloc_node", "qv7042_kzalloc [qv7042_planted]"]), {}),
    ("the last object counts", obj("kmalloc-4k", OTHER) + obj("kmalloc-4k", OURS),
     {"kmalloc-4k": 1}),
    ("held between freed and unused", obj("kmalloc-2k", OURS, freed=["kfree"]) +
     obj("kmalloc-2k", OURS) + UNUSED + obj("kmalloc-2k", OURS, freed=["kfree"]),
     {"kmalloc-2k": 1}),
]
AWKS = [["busybox", "awk"], ["awk"]]


class KfenceLive(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def test_cases(self):
        for awk in AWKS:
            for name, lines, want in CASES:
                with self.subTest(f"{' '.join(awk)}: {name}"):
                    path = os.path.join(self.dir, "objects")
                    with open(path, "w") as f:
                        f.write("\n".join(lines))
                    out = subprocess.run(awk + ["-v", "prefix=@A held", "-v", f"re={PRODUCT}", "-f", SCRIPT, path],
                                         check=True, stdout=subprocess.PIPE, text=True).stdout
                    got = {}
                    for row in out.splitlines():
                        self.assertTrue(row.startswith("@A held "), row)
                        m = LIVE_ROW.match(row[len("@A held "):])
                        self.assertIsNotNone(m, row)
                        got[m.group(1)] = got.get(m.group(1), 0) + int(m.group(2))
                    self.assertEqual(got, want)


if __name__ == "__main__":
    unittest.main()
