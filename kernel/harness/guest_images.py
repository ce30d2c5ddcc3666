# The images the guest's qv7042-dts reads as a device's partitions: a vendor_boot.img (header
# v4) whose dtb section holds a tree without the cases and a base with an empty
# /qv7042-cases, and a dtbo.img (DT table v1) with one zlib-compressed overlay entry per case
# (id = the case's number) that adds the case's node there. Written from Android's documented
# layouts; the guest links them as /dev/block/by-name/vendor_boot_a and dtbo_a.
import os
import struct
import zlib

from commands import run

OTHER_DTS = '/dts-v1/;\n/ {\n\tmodel = "qv7042 harness, no cases";\n};\n'
BASE_DTS = ('/dts-v1/;\n/ {\n\tmodel = "qv7042 harness base";\n'
            '\tcompatible = "qv7042,harness";\n\tqv7042-cases {\n\t};\n};\n')


def compiled(work, name, source):
    path = os.path.join(work, name)
    with open(path + ".dts", "w") as f:
        f.write(source)
    run(["dtc", "-q", "-I", "dts", "-O", "dtb", "-o", path + ".dtb", path + ".dts"])
    with open(path + ".dtb", "rb") as f:
        return f.read()


def case_overlay(i, props):
    lines = ["/dts-v1/;", "/plugin/;", "&{/qv7042-cases} {", f"\tcase-{i} {{"]
    for name, value in props:
        lines.append(f"\t\t{name} = [{value.hex(' ')}];" if value else f"\t\t{name};")
    return "\n".join(lines + ["\t};", "};", ""])


def padded(data, page):
    return data + b"\0" * (-len(data) % page)


def dt_table(entries, page=4096):
    """entries: (stored bytes, id, flags); header and entries, then each tree on a page."""
    header_size = entry_size = 32
    at = padded(b"\0" * (header_size + entry_size * len(entries)), page)
    table, blobs = b"", b""
    for stored, ident, flags in entries:
        offset = len(at) + len(blobs)
        table += struct.pack(">8I", len(stored), offset, ident, 0, flags, 0, 0, 0)
        blobs += padded(stored, page)
    body = at[header_size + len(table):] + blobs
    total = header_size + len(table) + len(body)
    header = struct.pack(">8I", 0xd7b7ab1e, total, header_size, entry_size, len(entries),
                         header_size, page, 1)
    return header + table + body


def vendor_boot_v4(dtb, page=4096):
    ramdisk, bootconfig = b"vendor ramdisk", b"androidboot.hardware=qv7042\n"
    table = struct.pack("<3I", len(ramdisk), 0, 1).ljust(108, b"\0")
    header = bytearray(2128)
    header[0:8] = b"VNDRBOOT"
    for offset, value in ((8, 4), (12, page), (24, len(ramdisk)), (2096, 2128), (2100, len(dtb)),
                          (2112, len(table)), (2116, 1), (2120, 108), (2124, len(bootconfig))):
        struct.pack_into("<I", header, offset, value)
    return b"".join(padded(part, page) for part in (bytes(header), ramdisk, dtb, table, bootconfig))


def device_images(nodes, work):
    """{name in the initramfs: bytes} of the two images."""
    dtb = compiled(work, "image_other", OTHER_DTS) + compiled(work, "image_base", BASE_DTS)
    overlays = [(zlib.compress(compiled(work, f"image_case_{i}", case_overlay(i, props))), i, 1)
                for i, props in enumerate(nodes)]
    return {"images/vendor_boot.img": vendor_boot_v4(dtb), "images/dtbo.img": dt_table(overlays)}
