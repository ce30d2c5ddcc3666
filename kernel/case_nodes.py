# The chip node of a case file, as qv7042-dts parse would pick it: the .dts compiled the way
# the tool compiles it, the flattened tree walked, the one node compatible with the chip.
import os
import re
import struct
import subprocess

from commands import HarnessError, run

COMPATIBLE = b"qv7042,adsp"


def case_dtb(path):
    """The case as a DTB, compiled the way qv7042-dts compiles a .dts."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] == b"\xd0\x0d\xfe\xed":
        return data
    d = os.path.dirname(path) or "."
    text = None
    # Any preprocessor directive sends it through cpp first, as the tool does (not a
    # property such as #address-cells).
    if re.search(rb"(^|\n)[ \t]*#[ \t]*(include|define|undef|if|ifdef|ifndef|elif|else|"
                 rb"endif|error|warning|pragma|line)\b", data):
        text = run(["cpp", "-nostdinc", "-undef", "-D__DTS__", "-x", "assembler-with-cpp",
                    "-I", d, path]).encode()
    r = subprocess.run(["dtc", "-q", "-I", "dts", "-O", "dtb", "-o", "-", "-i", d,
                        "-" if text is not None else path], input=text,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if r.returncode != 0:
        raise HarnessError(f"{path}: dtc failed: {r.stderr.decode(errors='replace').strip()}")
    return r.stdout


def fdt_nodes(blob):
    """Yields (path, [(name, value)]) for every node of a flattened tree."""
    magic, _, off_struct, off_strings = struct.unpack_from(">IIII", blob, 0)
    if magic != 0xd00dfeed:
        raise HarnessError("not a device tree blob")

    def prop_name(off):
        end = blob.index(b"\0", off_strings + off)
        return blob[off_strings + off:end].decode()

    stack = []
    pos = off_struct
    while True:
        token, = struct.unpack_from(">I", blob, pos)
        pos += 4
        if token == 1:  # begin node
            end = blob.index(b"\0", pos)
            stack.append((blob[pos:end].decode(), []))
            pos = (end + 4) & ~3
        elif token == 3:  # property
            length, nameoff = struct.unpack_from(">II", blob, pos)
            pos += 8
            stack[-1][1].append((prop_name(nameoff), blob[pos:pos + length]))
            pos = (pos + length + 3) & ~3
        elif token == 2:  # end node
            name, props = stack.pop()
            path = "/".join([n for n, _ in stack] + [name]) or "/"
            yield path, props
        elif token == 4:  # nop
            continue
        elif token == 9:  # end
            return
        else:
            raise HarnessError(f"bad token {token} in device tree blob")


def chip_node(path):
    """The properties of the node qv7042-dts would pick: the one compatible with the chip,
    or of several the one available (status absent, "okay" or "ok"), as the kernel
    would probe it."""
    found = [(p, props) for p, props in fdt_nodes(case_dtb(path))
             if COMPATIBLE in dict(props).get("compatible", b"").split(b"\0")[:-1]]
    if len(found) > 1:
        found = [(p, props) for p, props in found
                 if dict(props).get("status", b"okay\0") in (b"okay\0", b"ok\0")]
    if len(found) != 1:
        raise HarnessError(f"{path}: {len(found)} nodes compatible with "
                           f"\"{COMPATIBLE.decode()}\", need exactly one")
    # Phandles would clash with the host tree's; the module reads none.
    return [(n, v) for n, v in found[0][1] if n not in ("phandle", "linux,phandle")]
