# What the guest boots with: qemu's own device tree plus the case nodes, and the initramfs
# (busybox, kernel/guest/guest_init.sh as /init, kernel/guest/guest_common.sh,
# kernel/guest/protocol, kernel/guest/kfence_live.awk, the modules, the arm64
# qv7042-dts when one is given, with the images it reads as partitions).
import gzip
import os
import stat

from boot import qemu_command
from commands import run
from guest_images import device_images

GUEST = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "guest")


def cases_dts(nodes):
    """The case nodes as a source fragment: every value as raw bytes, so nothing is
    re-interpreted on the way into the kernel's tree."""
    lines = ["/ {", "\tqv7042-cases {"]
    for i, props in enumerate(nodes):
        lines.append(f"\t\tcase-{i} {{")
        for name, value in props:
            lines.append(f"\t\t\t{name} = [{value.hex(' ')}];" if value else f"\t\t\t{name};")
        lines.append("\t\t};")
    lines += ["\t};", "};", ""]
    return "\n".join(lines)


def board_dtb(kernel, work, nodes):
    """qemu's own tree for the machine, with the case nodes under /qv7042-cases (a node
    without "compatible", so no platform device is made for them)."""
    virt = os.path.join(work, "virt.dtb")
    run(qemu_command(kernel) + ["-machine", f"dumpdtb={virt}"])
    source = run(["dtc", "-q", "-I", "dtb", "-O", "dts", virt]) + cases_dts(nodes)
    with open(os.path.join(work, "test.dts"), "w") as f:
        f.write(source)
    out = os.path.join(work, "test.dtb")
    run(["dtc", "-q", "-I", "dts", "-O", "dtb", "-o", out, os.path.join(work, "test.dts")])
    return out


def cpio_newc(entries):
    """A newc archive of (name, mode, data) entries."""
    out = bytearray()
    for ino, (name, mode, data) in enumerate(entries + [("TRAILER!!!", 0, b"")], 1):
        encoded = name.encode() + b"\0"
        header = "070701" + "".join(f"{v:08x}" for v in (
            ino, mode, 0, 0, 1, 0, len(data), 0, 0, 0, 0, len(encoded), 0))
        out += header.encode() + encoded
        out += b"\0" * (-len(out) % 4) + data
        out += b"\0" * (-len(out) % 4)
    return bytes(out)


def initramfs(kernel, kos, work, tool=None, init="guest_init.sh", nodes=None):
    """The archive with kernel/guest/<init> as its /init; with the tool, the device images
    of the case nodes (guest_images.py)."""
    def read(path):
        with open(path, "rb") as f:
            return f.read()
    entries = [("bin", stat.S_IFDIR | 0o755, b""),
               ("bin/busybox", stat.S_IFREG | 0o755, read(kernel.busybox)),
               ("init", stat.S_IFREG | 0o755, read(os.path.join(GUEST, init))),
               ("guest_common.sh", stat.S_IFREG | 0o644,
                read(os.path.join(GUEST, "guest_common.sh"))),
               ("protocol", stat.S_IFREG | 0o644, read(os.path.join(GUEST, "protocol"))),
               ("kfence_live.awk", stat.S_IFREG | 0o644,
                read(os.path.join(GUEST, "kfence_live.awk"))),
               ("lib", stat.S_IFDIR | 0o755, b""),
               ("lib/modules", stat.S_IFDIR | 0o755, b"")]
    entries += [(f"lib/modules/{m}.ko", stat.S_IFREG | 0o644, read(ko))
                for m, ko in sorted(kos.items())]
    if tool:
        entries.append(("bin/qv7042-dts", stat.S_IFREG | 0o755, read(tool)))
        if nodes:
            entries.append(("images", stat.S_IFDIR | 0o755, b""))
            entries += [(name, stat.S_IFREG | 0o644, data)
                        for name, data in device_images(nodes, work).items()]
    out = os.path.join(work, "initrd.gz")
    with gzip.open(out, "wb", compresslevel=1) as f:
        f.write(cpio_newc(entries))
    return out
