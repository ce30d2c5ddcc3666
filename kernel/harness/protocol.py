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


def utf8_length(raw, i):
    """The length of the valid UTF-8 sequence at raw[i], or 0."""
    b = raw[i]
    n = 1 if b < 0x80 else 2 if 0xc2 <= b <= 0xdf else 3 if 0xe0 <= b <= 0xef else \
        4 if 0xf0 <= b <= 0xf4 else 0
    try:
        raw[i:i + n].decode("utf-8")
        return n
    except UnicodeDecodeError:
        return 0


def shown(raw):
    """A log line's text as qv7042-dts writes it (tools/shown_text.h), so the tool's log
    and the kernel's compare: control bytes, 0x7f, C1 controls and bytes that are not
    UTF-8 as \\xNN, the way /dev/kmsg escapes them."""
    out, i = bytearray(), 0
    while i < len(raw):
        n = utf8_length(raw, i)
        code = ord(raw[i:i + n].decode("utf-8")) if n else -1
        if n == 0 or code < 0x20 or 0x7f <= code <= 0x9f:
            for b in raw[i:i + max(n, 1)]:
                out += b"\\x%02x" % b
            i += max(n, 1)
        else:
            out += raw[i:i + n]
            i += n
    return bytes(out)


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
