#!/usr/bin/env python3
# The table of planted faults (kernel/harness/planted.py) against today's sources: every
# edit's text is found exactly once, so that the table still plants each fault, without
# booting a kernel. (kernel/run --planted boots them; it is not part of make test.)
# Run by ctest as harness.planted_table.
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "kernel",
                                "harness"))

import planted  # noqa: E402


class PlantedTable(unittest.TestCase):
    def test_each_edit_finds_its_text_once(self):
        for plant in planted.TABLE:
            for path, find, _ in plant.edits:
                if find is None:  # a file the plant adds
                    continue
                with self.subTest(f"{plant.fault}: {path}"):
                    with open(os.path.join(planted.REPO, path)) as f:
                        self.assertEqual(f.read().count(find), 1, find)


if __name__ == "__main__":
    unittest.main()
