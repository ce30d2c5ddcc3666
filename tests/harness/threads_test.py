#!/usr/bin/env python3
# The verdict on the guest's concurrent parses (kernel/harness/verdict.py check_threads),
# from result lines written here as the test caller writes them: each case starts from a
# result that passes and changes one thing. Run by ctest as harness.threads.
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "kernel", "harness"))

from protocol import PREFIX, Report  # noqa: E402
from verdict import check_threads  # noqa: E402

PATHS = ["examples/board.dts", "tests/core/fixtures/fifteen_groups.dts",
         "tests/core/fixtures/log_order.dts"]
ROUNDS = 4
# 4 threads on 2 CPUs, every case 4 times: 48 parses, 2 allocations and 1 release each.
CLEAN = ("threads=4 cpus=2 rounds=4 cases=3 parses=48 allocs=96 frees=48 differences=0 "
         "readers_held=4 holds=3100 hold_ns=4500")


def report(*lines):
    return Report([f"{PREFIX['threads']} {l}" for l in lines])


# (name, the guest's result lines, the failures' words, each list for one failure)
CASES = [
    ("all alike", [CLEAN], []),
    ("no result", [], [["no result"]]),
    ("one CPU", [CLEAN.replace("threads=4 cpus=2", "threads=2 cpus=1")
                 .replace("parses=48 allocs=96 frees=48", "parses=24 allocs=48 frees=24")],
     [["1 CPU(s)", "at least 2"]]),
    ("one thread a CPU", [CLEAN.replace("threads=4", "threads=2")
                          .replace("parses=48 allocs=96 frees=48", "parses=24 allocs=48 frees=24")],
     [["2 threads on 2 CPUs"]]),
    ("a reader's return not held", [CLEAN.replace("readers_held=4", "readers_held=3")],
     [["3 of the 4 property readers"]]),
    ("no return held", [CLEAN.replace("holds=3100", "holds=0")], [["(0 times)"]]),
    ("stopped on a report", [CLEAN.replace("parses=48 allocs=96 frees=48",
                                           "parses=10 allocs=20 frees=10") +
                             " stopped=reported"],
     [["10 parses", "stopped=reported", "expected 48"]]),
    ("a thread that never ended", [CLEAN + " unfinished"], [["unfinished"]]),
    ("fewer rounds than asked", [CLEAN.replace("rounds=4", "rounds=3")], [["3 rounds"]]),
    ("a release missing", [CLEAN.replace("frees=48", "frees=47")],
     [["47 releases", "expected 96 and 48"]]),
    ("a block differs", [CLEAN.replace("differences=0", "differences=3"),
                         "thread=1 case=case-1 round=0 differences=3: its variant: block byte 530 "
                         "is 0x05 where the parse alone gave 0x07"],
     [["tests/core/fixtures/fifteen_groups.dts", "thread 1 of 4", "round 0",
       "its variant: block byte 530 is 0x05", "3 of its parses"]]),
    ("two threads differ", [CLEAN.replace("differences=0", "differences=2"),
                            "thread=0 case=case-2 round=1 differences=1: 22 lines where the "
                            "parse alone wrote 23",
                            "thread=3 case=case-0 round=3 differences=1: rc -12 where the "
                            "parse alone gave 0"],
     [["log_order.dts", "thread 0 of 4", "22 lines"],
      ["examples/board.dts", "thread 3 of 4", "rc -12"]]),
    ("differences counted but not named", [CLEAN.replace("differences=0", "differences=1")],
     [["1 parses differ, 0 named"]]),
]


class Threads(unittest.TestCase):
    def test_cases(self):
        for name, lines, failures in CASES:
            with self.subTest(name):
                r = report(*lines)
                check_threads(r, PATHS, ROUNDS)
                self.assertEqual(len(r.problems), len(failures), r.problems)
                for problem, words in zip(r.problems, failures):
                    self.assertTrue(problem.startswith("concurrent parses: "), problem)
                    for w in words:
                        self.assertIn(w, problem)


if __name__ == "__main__":
    unittest.main()
