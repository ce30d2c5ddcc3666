#!/usr/bin/env python3
# The harness behind kernel/run: builds the modules for Debian's arm64 Linux 6.1, boots that
# kernel under qemu with the chip node of every case file, and writes what the kernel gave.
"""Writes, for every case file, OUTDIR/<base>.bin (the 1104 bytes the in-kernel caller
received) and OUTDIR/<base>.log (the module's kernel log lines of that parse, "<L>text").

kernel/run installs the host packages first (from Debian's archive); the arm64 kernel
packages are downloaded once into ${XDG_CACHE_HOME:-~/.cache}/qv7042-kernel and unpacked
there. The run boots once, with slub_debug, and also checks the null-argument calls, a stress
loop of full parses with no object left behind, and a clean taint mask. Exit status 0 only
when all of that held."""

import argparse
import gzip
import os
import re
import shutil
import stat
import struct
import subprocess
import sys
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MODULES = ["tarvel", "adsp_wlc", "qv7042_adsp_dts", "qv7042_adsp_dts_test"]
# What modpost must have recorded, so that the order above is the dependency order.
EXPECTED_DEPENDS = {"tarvel": "", "adsp_wlc": "tarvel", "qv7042_adsp_dts": "tarvel,adsp_wlc",
                    "qv7042_adsp_dts_test": "qv7042_adsp_dts"}
EXPECTED_MODINFO = {"name": "qv7042_adsp_dts", "license": "GPL v2",
                    "description": "qv7042 adsp dts module driver"}
# Every export, plain EXPORT_SYMBOL with a CRC; the log tag is not among them.
EXPECTED_EXPORTS = dict(
    [(s, "tarvel") for s in ("tarvel_read_u32", "tarvel_read_u8_array",
                             "tarvel_read_count_strings", "tarvel_read_string_index")] +
    [(s, "adsp_wlc") for s in ("adsp_wlc_parse_rx_temp_para", "adsp_wlc_parse_rx_time_para",
                               "adsp_wlc_parse_rx_mode_cfg_para")] +
    [("qv7042_adsp_parse_dts", "qv7042_adsp_dts")])
COMPATIBLE = b"qv7042,adsp"
BLOCK_SIZE = 1104
ALLOCS_PER_PARSE = 2
QEMU_MACHINE = ["-machine", "virt", "-cpu", "max,pauth-impdef=on", "-smp", "2", "-m", "512M",
                "-nic", "none", "-nographic", "-no-reboot"]
# Taint bits an unsigned out-of-tree module sets by loading (O and E); any other bit
# (a warning, an oops, a bad page, a lockup...) fails the run.
ALLOWED_TAINT = (1 << 12) | (1 << 13)
TAINT_LETTERS = "PFSRMBUDAWCIOELKXT"
BAD_CONSOLE = re.compile(r"BUG:|BUG [\w-]+ \(|WARNING:|Oops|Call trace|Kernel panic|"
                         r"Unable to handle kernel|soft lockup|INFO: task|Internal error")


class HarnessError(Exception):
    pass


def log(msg):
    print(f"kernel/run: {msg}", flush=True)


def run(cmd, **kw):
    """Runs a command (an argument list, never a shell line); raises with its output."""
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **kw)
    if r.returncode != 0:
        out = r.stdout.decode(errors="replace")[-4000:]
        raise HarnessError(f"{' '.join(cmd[:3])}... failed ({r.returncode}):\n{out}")
    return r.stdout.decode(errors="replace")


def as_root(cmd):
    return cmd if os.geteuid() == 0 else ["sudo"] + cmd


# ---- the arm64 kernel packages ---------------------------------------

def candidate(package):
    out = run(["apt-cache", "policy", package])
    m = re.search(r"Candidate:\s*(\S+)", out)
    return m.group(1) if m and m.group(1) != "(none)" else None


def ensure_arm64_archive():
    archs = run(["dpkg", "--print-foreign-architectures"]).split()
    if "arm64" not in archs:
        log("adding the arm64 architecture to apt")
        run(as_root(["dpkg", "--add-architecture", "arm64"]))
    if "arm64" not in archs or candidate("linux-headers-arm64:arm64") is None:
        run(as_root(["apt-get", "update", "-qq"]))
    if candidate("linux-headers-arm64:arm64") is None:
        raise HarnessError("the archive offers no linux-headers-arm64:arm64")


def kernel_abi():
    """The current ABI from the archive: (release such as 6.1.0-N-arm64, package version)."""
    version = candidate("linux-headers-arm64:arm64")
    out = run(["apt-cache", "show", f"linux-headers-arm64:arm64={version}"])
    m = re.search(r"^Depends:.*?linux-headers-(6\.1\.\d+-\d+-arm64)\b", out, re.M)
    if not m:
        raise HarnessError(f"no linux-headers-6.1.* dependency in linux-headers-arm64 {version}")
    return m.group(1), version


def kernel_root(cache, retried=False):
    """Downloads and unpacks headers, kbuild tools, image and busybox once per ABI."""
    ensure_arm64_archive()
    release, version = kernel_abi()
    root = os.path.join(cache, f"{release}_{version}")
    stamp = os.path.join(root, "complete")
    if os.path.exists(stamp):
        return root, release
    log(f"downloading Debian's {release} ({version}) packages into {root}")
    shutil.rmtree(root, ignore_errors=True)
    debs = os.path.join(root, "debs")
    tree = os.path.join(root, "tree")
    os.makedirs(debs)
    os.makedirs(tree)
    os.chmod(debs, 0o777)  # apt's download user writes here
    common = release.rsplit("-", 1)[0] + "-common"
    download = ["apt-get", "download", "-q",
                f"linux-headers-{release}:arm64={version}", f"linux-headers-{common}={version}",
                f"linux-kbuild-6.1={version}", f"linux-image-{release}-unsigned:arm64={version}",
                "busybox-static:arm64"]
    try:
        run(download, cwd=debs)
    except HarnessError:
        if retried:
            raise
        # Package lists older than the archive name files it no longer has.
        run(as_root(["apt-get", "update", "-qq"]))
        return kernel_root(cache, retried=True)
    for deb in sorted(os.listdir(debs)):
        path = os.path.join(debs, deb)
        if deb.startswith("linux-image-"):
            # Only the kernel image is needed, not its modules.
            tar = subprocess.Popen(["dpkg-deb", "--fsys-tarfile", path], stdout=subprocess.PIPE)
            run(["tar", "-x", "-C", tree, "./boot"], stdin=tar.stdout)
            tar.wait()
        else:
            run(["dpkg-deb", "-x", path, tree])
        os.remove(path)
    # The headers' top Makefile includes the common tree by absolute path.
    makefile = os.path.join(tree, "usr", "src", f"linux-headers-{release}", "Makefile")
    with open(makefile) as f:
        text = f.read()
    with open(makefile, "w") as f:
        f.write(text.replace("include /usr/src/", f"include {tree}/usr/src/"))
    open(stamp, "w").close()
    return root, release


# ---- the modules -----------------------------------------------------------------------

def build_modules(root, release, work):
    """Builds from a private directory of links, so the checkout gets no build output."""
    kbuild = os.path.join(work, "kbuild")
    shutil.rmtree(kbuild, ignore_errors=True)
    os.makedirs(kbuild)
    src = os.path.join(REPO, "kernel")
    for name in os.listdir(src):
        if name == "Kbuild" or name.endswith(".c"):
            os.symlink(os.path.join(src, name), os.path.join(kbuild, name))
    headers = os.path.join(root, "tree", "usr", "src", f"linux-headers-{release}")
    log(f"building the modules for {release}")
    run(["make", "-C", headers, f"M={kbuild}", "ARCH=arm64", "CROSS_COMPILE=aarch64-linux-gnu-",
         f"QV7042_SRC={REPO}", f"-j{os.cpu_count() or 2}", "modules"])
    check_cxx_guard(headers, work)
    kos = {m: os.path.join(kbuild, m + ".ko") for m in MODULES}
    check_modules(kos, os.path.join(kbuild, "Module.symvers"))
    return kos


# A static constructor and a call into the C++ runtime, which the C++ rule must refuse.
CXX_GUARD_PROBE = """
namespace { struct qv7042_guard { size_t v; qv7042_guard() : v(strlen("x")) {} } guard; }
extern "C" size_t *qv7042_guard_probe(void) { return new size_t(guard.v); }
"""


def check_cxx_guard(headers, work):
    """Builds tarvel from a copy of its source with the probe appended; the build must
    stop on the constructor list and on operator new."""
    src = os.path.join(work, "guard-src")
    shutil.copytree(os.path.join(REPO, "include"), os.path.join(src, "include"))
    os.makedirs(os.path.join(src, "tarvel"))
    with open(os.path.join(REPO, "tarvel", "tarvel.cpp")) as f:
        text = f.read()
    with open(os.path.join(src, "tarvel", "tarvel.cpp"), "w") as f:
        f.write(text + CXX_GUARD_PROBE)
    kbuild = os.path.join(work, "guard-kbuild")
    os.makedirs(kbuild)
    for name in ("Kbuild", "tarvel_glue.c"):
        os.symlink(os.path.join(REPO, "kernel", name), os.path.join(kbuild, name))
    r = subprocess.run(["make", "-C", headers, f"M={kbuild}", "ARCH=arm64",
                        "CROSS_COMPILE=aarch64-linux-gnu-", f"QV7042_SRC={src}", "tarvel.ko"],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    out = r.stdout.decode(errors="replace")
    if r.returncode == 0 or not re.search(r"not allowed in a kernel object:.*\.init_array.*_Znwm",
                                          out):
        raise HarnessError("the C++ rule let a static constructor or operator new through:\n"
                           + out[-2000:])


def check_modules(kos, symvers):
    """What modpost and the linker recorded: dependencies, metadata, exports, no init."""
    for m, ko in kos.items():
        depends = run(["modinfo", "-F", "depends", ko]).strip()
        if depends != EXPECTED_DEPENDS[m]:
            raise HarnessError(f"{m}.ko depends on '{depends}', expected '{EXPECTED_DEPENDS[m]}'")
    for field, want in EXPECTED_MODINFO.items():
        got = run(["modinfo", "-F", field, kos["qv7042_adsp_dts"]]).strip()
        if got != want:
            raise HarnessError(f"qv7042_adsp_dts.ko {field}: '{got}', expected '{want}'")
    with open(symvers) as f:
        exports = {row[1]: (row[0], row[2], row[3]) for row in
                   (line.rstrip("\n").split("\t") for line in f)}
    for sym, module in EXPECTED_EXPORTS.items():
        crc, path, kind = exports.get(sym, ("", "", ""))
        if os.path.basename(path) != module or kind != "EXPORT_SYMBOL" or int(crc or "0", 16) == 0:
            raise HarnessError(f"{sym}: exported as '{kind}' by '{path}' with CRC '{crc}', "
                               f"expected EXPORT_SYMBOL by {module} with a modversions CRC")
    if set(exports) != set(EXPECTED_EXPORTS):
        raise HarnessError(f"exports {sorted(exports)}, expected {sorted(EXPECTED_EXPORTS)}")
    for m in MODULES[:-1]:
        syms = run(["aarch64-linux-gnu-nm", kos[m]]).split()
        if "init_module" in syms or "cleanup_module" in syms:
            raise HarnessError(f"{m}.ko has an init or exit routine")


# ---- the case files and the device tree ------------------------------------------------

def case_dtb(path):
    """The case as a DTB, compiled the way qv7042-dts compiles a .dts."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] == b"\xd0\x0d\xfe\xed":
        return data
    d = os.path.dirname(path) or "."
    text = None
    if re.search(rb"(^|\n)[ \t]*#[ \t]*include\b", data):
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
    """The properties of the node qv7042-dts would pick: the one compatible with the chip."""
    found = [(p, props) for p, props in fdt_nodes(case_dtb(path))
             if COMPATIBLE in dict(props).get("compatible", b"").split(b"\0")[:-1]]
    if len(found) != 1:
        raise HarnessError(f"{path}: {len(found)} nodes compatible with "
                           f"\"{COMPATIBLE.decode()}\", need exactly one")
    # Phandles would clash with the host tree's; the module reads none.
    return [(n, v) for n, v in found[0][1] if n not in ("phandle", "linux,phandle")]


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


def board_dtb(work, nodes):
    """qemu's own tree for the machine, with the case nodes under /qv7042-cases (a node
    without "compatible", so no platform device is made for them)."""
    virt = os.path.join(work, "virt.dtb")
    run(["qemu-system-aarch64"] + QEMU_MACHINE + ["-machine", f"dumpdtb={virt}"])
    source = run(["dtc", "-q", "-I", "dtb", "-O", "dts", virt]) + cases_dts(nodes)
    with open(os.path.join(work, "test.dts"), "w") as f:
        f.write(source)
    out = os.path.join(work, "test.dtb")
    run(["dtc", "-q", "-I", "dts", "-O", "dtb", "-o", out, os.path.join(work, "test.dts")])
    return out


# ---- the initramfs ---------------------------------------------------------------------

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


def initramfs(root, kos, work):
    def read(path):
        with open(path, "rb") as f:
            return f.read()
    entries = [("bin", stat.S_IFDIR | 0o755, b""),
               ("bin/busybox", stat.S_IFREG | 0o755, read(os.path.join(root, "tree", "bin",
                                                                       "busybox"))),
               ("init", stat.S_IFREG | 0o755, read(os.path.join(REPO, "kernel", "guest_init.sh"))),
               ("lib", stat.S_IFDIR | 0o755, b""),
               ("lib/modules", stat.S_IFDIR | 0o755, b"")]
    entries += [(f"lib/modules/{m}.ko", stat.S_IFREG | 0o644, read(kos[m])) for m in MODULES]
    out = os.path.join(work, "initrd.gz")
    with gzip.open(out, "wb", compresslevel=1) as f:
        f.write(cpio_newc(entries))
    return out


# ---- the boot and its report -----------------------------------------------------------

def boot(root, release, dtb, initrd, work, stress, timeout):
    cmdline = ("console=ttyAMA0 panic=-1 loglevel=5 log_buf_len=8M slub_debug=FZPU "
               "init_on_alloc=0 page_poison=1 "
               f"qv7042_stress={stress}")
    cmd = (["qemu-system-aarch64"] + QEMU_MACHINE +
           ["-kernel", os.path.join(root, "tree", "boot", f"vmlinuz-{release}"),
            "-initrd", initrd, "-dtb", dtb, "-append", cmdline])
    log(f"booting {release} under qemu (stress: {stress} parses)")
    try:
        r = subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=timeout)
        console, timed_out = r.stdout, False
    except subprocess.TimeoutExpired as e:
        console, timed_out = e.stdout or b"", True
    with open(os.path.join(work, "console.log"), "wb") as f:
        f.write(console)
    if timed_out:
        raise HarnessError(f"time-out after {timeout} s; console in {work}/console.log")
    return console.decode("latin-1").replace("\r", "").split("\n")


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
        self.records = [r for l in lines if l.startswith("@K ")
                        for r in [kmsg_record(l[3:])] if r]
        self.say = [l[3:] for l in lines if l.startswith("@@ ")]
        self.problems = []

    def tagged(self, tag):
        return [l[len(tag) + 1:] for l in self.lines if l.startswith(tag + " ")]

    def fail(self, msg):
        self.problems.append(msg)


def case_logs(report):
    """Splits the kernel log into each case's lines (between the caller's begin and end
    records) and the rest."""
    logs, ends, outside = {}, {}, []
    current = None
    for level, text in report.records:
        m = re.match(rb"qv7042_test: (begin|end) /qv7042-cases/case-(\d+)(.*)", text)
        if m and m.group(1) == b"begin":
            current = int(m.group(2))
            logs[current] = []
        elif m:
            ends[int(m.group(2))] = m.group(3).decode()
            current = None
        elif current is not None:
            logs[current].append(b"<%d>" % level + text)
        else:
            outside.append(text.decode("latin-1"))
    return logs, ends, outside


def check_run(report, n_cases, stress):
    say = report.say
    if "end" not in say:
        report.fail("no end marker: the guest did not finish (see console.log)")
    for m in MODULES:
        if f"insmod {m} ok" not in say:
            report.fail(f"insmod {m} failed")
    for what in ("np", "para", "size"):
        if not any(re.match(rb"qv7042_test: null %s: rc=-22 allocs=0 ok$" % what.encode(), t)
                   for _, t in report.records):
            report.fail(f"null {what} call: expected -22, nothing allocated, outputs untouched")

    def live(phase):
        counts = {}
        rows = report.tagged("@A " + phase)
        if "done" not in rows:
            report.fail(f"no allocation report for phase '{phase}'")
        for row in rows:
            m = re.match(r"(\S+)/alloc_traces (\d+) ", row)
            if m:
                counts[m.group(1)] = counts.get(m.group(1), 0) + int(m.group(2))
        return counts

    held = live("held")
    if held != {"kmalloc-2k": n_cases}:
        report.fail(f"while the {n_cases} blocks are held, objects of qv7042_kzalloc: "
                    f"expected {{'kmalloc-2k': {n_cases}}}, actual {held} "
                    "(is slub_debug's alloc_traces there?)")
    for phase in ("freed", "stress"):
        left = live(phase)
        if left:
            report.fail(f"after '{phase}', objects of qv7042_kzalloc left: {left}")
    result = " ".join(report.tagged("@R"))
    want = f"parses={stress} allocs={ALLOCS_PER_PARSE * stress} failures=0 mismatches=0"
    if n_cases and result != want:
        report.fail(f"stress: expected '{want}', actual '{result}'")
    taint = next((s.split()[1] for s in say if s.startswith("tainted ")), None)
    if taint is None:
        report.fail("no taint report")
    elif int(taint) & ~ALLOWED_TAINT:
        letters = "".join(c for i, c in enumerate(TAINT_LETTERS) if int(taint) >> i & 1)
        report.fail(f"kernel tainted {taint} ({letters}): a warning, oops or bad page")
    if "rmmod ok" not in say:
        report.fail("rmmod of the test caller failed")


def write_outputs(report, paths, outdir):
    logs, ends, outside = case_logs(report)
    blocks = {}
    for row in report.tagged("@B"):
        name, hexline = row.split(" ", 1)
        blocks.setdefault(name, bytearray()).extend(bytes.fromhex(hexline))
    for line in outside + [l for l in report.lines if not l.startswith("@")]:
        if BAD_CONSOLE.search(line):
            report.fail(f"console: {line.strip()}")
    for i, path in enumerate(paths):
        base = os.path.splitext(os.path.basename(path))[0]
        end = ends.get(i)
        want_end = f" rc=0 size={BLOCK_SIZE} allocs={ALLOCS_PER_PARSE}"
        if end != want_end:
            report.fail(f"{path}: caller's end line '{end}', expected '{want_end}'")
            continue
        block = bytes(blocks.get(f"case-{i}", b""))
        if len(block) != BLOCK_SIZE:
            report.fail(f"{path}: block of {len(block)} bytes, expected {BLOCK_SIZE}")
            continue
        with open(os.path.join(outdir, base + ".bin"), "wb") as f:
            f.write(block)
        with open(os.path.join(outdir, base + ".log"), "wb") as f:
            f.write(b"".join(l + b"\n" for l in logs.get(i, [])))
        log(f"{path}: {base}.bin, {base}.log ({len(logs.get(i, []))} lines)")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("outdir")
    ap.add_argument("cases", nargs="+", metavar="CASE.dts")
    ap.add_argument("--stress", type=int, default=int(os.environ.get("QV7042_STRESS", 10000)),
                    help="full parses in the stress loop (default 10000)")
    ap.add_argument("--timeout", type=int, default=600, help="seconds for the boot")
    ap.add_argument("--keep", action="store_true", help="keep the build and console.log")
    args = ap.parse_args()

    bases = [os.path.splitext(os.path.basename(p))[0] for p in args.cases]
    if len(set(bases)) != len(bases):
        raise HarnessError("case files need distinct base names (outputs are <base>.bin/.log)")
    os.makedirs(args.outdir, exist_ok=True)
    cache = os.path.join(os.environ.get("XDG_CACHE_HOME") or
                         os.path.join(os.path.expanduser("~"), ".cache"), "qv7042-kernel")
    work = tempfile.mkdtemp(prefix="qv7042-kernel-")

    nodes = [chip_node(p) for p in args.cases]
    root, release = kernel_root(cache)
    kos = build_modules(root, release, work)
    dtb = board_dtb(work, nodes)
    initrd = initramfs(root, kos, work)
    report = Report(boot(root, release, dtb, initrd, work, args.stress, args.timeout))
    write_outputs(report, args.cases, args.outdir)
    check_run(report, len(args.cases), args.stress)

    slab = {}
    for phase in ("before", "after"):
        for row in report.tagged("@S " + phase):
            f = row.split()
            slab.setdefault(f[0], {})[phase] = int(f[1])
    for cache_name, c in sorted(slab.items()):
        log(f"{cache_name} objects in use before/after the stress loop: "
            f"{c.get('before')}/{c.get('after')}")
    if report.problems:
        for p in report.problems:
            print(f"kernel/run: FAIL: {p}", file=sys.stderr)
        print(f"kernel/run: console and build kept in {work}", file=sys.stderr)
        return 1
    log(f"ok: {len(args.cases)} case(s), null calls, {args.stress} stress parses, "
        "nothing left allocated, kernel not tainted beyond the unsigned module")
    if args.keep:
        log(f"build and console kept in {work}")
    else:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except HarnessError as e:
        print(f"kernel/run: error: {e}", file=sys.stderr)
        sys.exit(1)
