# The guest's report, read with the table in kernel/guest/protocol (which kernel/guest/guest_init.sh
# writes by): the console's lines by kind, and the kernel log records among them.
import os
import re

GUEST = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "guest")


def prefixes():
    """{kind: prefix} from kernel/guest/protocol."""
    table = {}
    with open(os.path.join(GUEST, "protocol")) as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                kind, prefix = line.split()[:2]
                table[kind] = prefix
    return table


PREFIX = prefixes()


def kmsg_record(line):
    """(level, text bytes) of a /dev/kmsg record "prio,seq,usec,flags;text", with the
    kernel's \\xNN escapes undone; None for a continuation (dictionary) line."""
    head, sep, text = line.partition(";")
    if not sep or line.startswith(" "):
        return None
    level = int(head.split(",")[0]) & 7
    raw = re.sub(rb"\\x([0-9a-f]{2})", lambda m: bytes([int(m.group(1), 16)]),
                 text.encode("latin-1"))
    return level, raw


class Report:
    def __init__(self, lines):
        self.lines = lines
        self.records = [r for l in self.tagged("kmsg") for r in [kmsg_record(l)] if r]
        self.say = self.tagged("say")
        self.problems = []

    def tagged(self, kind, phase=None):
        """The rest of each line of that kind (and phase, its first word)."""
        tag = PREFIX[kind] + " " + (phase + " " if phase else "")
        return [l[len(tag):] for l in self.lines if l.startswith(tag)]

    def console(self):
        """(console lines that are not the guest's, before the planted faults; after them)."""
        marker = f"{PREFIX['say']} planted"
        cut = self.lines.index(marker) if marker in self.lines else len(self.lines)
        plain = [(i, l) for i, l in enumerate(self.lines) if not l.startswith("@")]
        return [l for i, l in plain if i < cut], [l for i, l in plain if i > cut]

    def fail(self, msg):
        self.problems.append(msg)
