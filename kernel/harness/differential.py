#!/usr/bin/env python3
# kernel/differential: generated nodes parsed on the host and in each kernel of the harness,
# node by node the same block, return value, allocations and log lines, or a .dts of
# the node with both results.
"""Generates nodes (fuzz/differential_nodes: seeded, and the inputs of a corpus directory),
parses them on the host, boots each chosen kernel once to parse them there (the kernel's
own property look-up over struct device_nodes built in memory), and compares. Prints one
line per kernel ending in "N nodes: K identical"; writes every differing node as
OUTDIR/<kernel>-node-<i>.dts with the two results in its comments. Exit status 1 on any
difference or a checker's report."""

import argparse
import os
import re
import shutil
import struct
import sys
import tempfile

from bench import tag_offset
from boot import boot
from commands import HarnessError, log, run
from guest_image import board_dtb, initramfs
from harness import KERNELS
from module_signing import sign_modules
from modules import DIFFERENTIAL, MODULES, PLANTED, PRODUCT, build_modules
from protocol import Report, kmsg_record
from verdict import BAD_CONSOLE, BLOCK_SIZE, check_taint, kmemleak_reports

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEFAULT_GENERATOR = os.path.join(REPO, "build", "fuzz", "differential_nodes")
SEMIHOSTING = ["-semihosting-config", "enable=on,target=native,userspace=off"]
# Boot, module builds and checks, then the parses: seconds allowed per node, generous for
# the KASAN kernel under TCG on a busy machine.
BASE_TIMEOUT = 300
SECONDS_PER_NODE = 0.1
OURS = re.compile(r"\[(%s)\]" % "|".join([m for m, _ in MODULES] + [PLANTED[0],
                                                                     DIFFERENTIAL[0]]))
MARKER = re.compile(rb"qv7042_diff: (begin|end) (\d+)")
# What dtc takes as a property name.
DTS_NAME = re.compile(rb"[A-Za-z0-9,._+*#?@-]+")
UNWRITTEN = {b"compatible", b"name", b"phandle", b"linux,phandle"}


class Reader:
    """Reads a results or nodes file front to back, so that a long run's files need not fit
    in memory."""
    def __init__(self, path):
        self.f, self.path = open(path, "rb"), path

    def take(self, n):
        b = self.f.read(n)
        if len(b) != n:
            raise EOFError(f"{self.path}: ends early")
        return b

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def i32(self):
        return struct.unpack("<i", self.take(4))[0]

    def bytes(self):
        return self.take(self.u32())

    def magic(self, want):
        if self.take(8) != want:
            raise HarnessError(f"{self.path}: not a {want.decode()} file")
        return self.u32()


def node_count(path):
    try:
        return Reader(path).magic(b"QV7042ND")
    except EOFError as e:
        raise HarnessError(str(e))


def nodes_of(path):
    """Each node of the generator's file in turn: [(name, value)]."""
    r = Reader(path)
    try:
        for i in range(r.magic(b"QV7042ND")):
            if r.u32() != i:
                raise HarnessError(f"{path}: node {i} out of order")
            yield [(r.bytes(), r.bytes()) for _ in range(r.u32())]
    except EOFError as e:
        raise HarnessError(str(e))


def results_of(path, magic, with_log):
    """Each result of the host's or the kernel's file in turn: {rc, size, allocs, block,
    log}. A kernel's file ends where its guest stopped."""
    if not os.path.exists(path):
        return
    r = Reader(path)
    try:
        for i in range(r.magic(magic)):
            if r.u32() != i:
                raise HarnessError(f"{path}: result {i} out of order")
            res = {"rc": r.i32(), "size": r.u32(), "allocs": r.u32(),
                   "block": r.take(BLOCK_SIZE)}
            if with_log:
                res["log"] = [r.bytes() for _ in range(r.u32())]
            yield res
    except EOFError:
        if with_log:
            raise HarnessError(f"{path}: ends early")


def node_logs(path, problems):
    """Each node's "<L>text" lines in turn, as (node, lines), from the kernel log records
    between the module's begin and end lines, as kernel/run splits a case's lines; every
    record that names a checker's report or a fault is added to problems."""
    if not os.path.exists(path):
        return
    current, lines = None, []
    with open(path, "rb") as f:
        for raw in f:
            rec = kmsg_record(raw.rstrip(b"\n").decode("latin-1"))
            if not rec:
                continue
            level, text = rec
            if BAD_CONSOLE.search(text.decode("latin-1")):
                problems.append(f"kernel log: {text.decode('latin-1').strip()}")
            m = MARKER.match(text)
            if m and m.group(1) == b"begin":
                current, lines = int(m.group(2)), []
            elif m:
                if current is not None:
                    yield current, lines
                current = None
            elif current is not None:
                lines.append(b"<%d>" % level + text)


def differences(host, kern):
    """What differs between two results, as text lines; empty when identical."""
    out = []
    for key in ("rc", "size", "allocs"):
        if host[key] != kern[key]:
            out.append(f"{key}: host {host[key]}, kernel {kern[key]}")
    for off, (h, k) in enumerate(zip(host["block"], kern["block"])):
        if h != k:
            out.append(f"block byte {off}: host 0x{h:02x}, kernel 0x{k:02x}")
    if host["log"] != kern.get("log"):
        out.append("log lines differ")
    return out


def quote(line):
    return line.decode("latin-1").encode("unicode_escape").decode("ascii")


def node_dts(props, host, kern, diffs, title):
    lines = ["/dts-v1/;", f"// {title}: the host and the kernel differ.",
             "// Run again: kernel/run --kernel K OUT this.dts; qv7042-dts parse this.dts"]
    lines += [f"// {d}" for d in diffs]
    hlog, klog = host["log"], kern.get("log") or []
    lines.append("// log lines, host | kernel:")
    for i in range(max(len(hlog), len(klog))):
        h = quote(hlog[i]) if i < len(hlog) else "(none)"
        k = quote(klog[i]) if i < len(klog) else "(none)"
        lines.append(f"//   {'=' if h == k else '!'} {h} | {k}")
    lines += ["/ {", "\tqv7042-differential {", '\t\tcompatible = "qv7042,adsp";']
    seen = set()
    for name, value in props:
        # What a .dts cannot carry, and the parse never reads, stays as a comment: a
        # name dtc refuses, a repeated one (a look-up finds the first), and the
        # properties dtc or the tool give a meaning of their own.
        why = ("a name dtc cannot write" if not DTS_NAME.fullmatch(name) else
               "a repeated name" if name in seen else
               "not read by the parse" if name in UNWRITTEN else None)
        seen.add(name)
        if why:
            lines.append(f"\t\t// {why}: {quote(name)} = [{value.hex(' ')}]")
        elif value:
            lines.append(f"\t\t{name.decode()} = [{value.hex(' ')}];")
        else:
            lines.append(f"\t\t{name.decode()};")
    lines += ["\t};", "};", ""]
    return "\n".join(lines)


def run_kernel(name, cache, work, nodes_path, count, mask):
    """Boots the kernel once over the nodes; returns (kernel results with logs, problems)."""
    kernel = KERNELS[name](cache, False)
    kwork = os.path.join(work, name)
    os.makedirs(kwork)
    shutil.copy(nodes_path, os.path.join(kwork, "nodes.bin"))
    kos = build_modules(kernel, kwork)
    if kernel.signed_modules:
        sign_modules(kernel, kos, kwork)
    loaded = {m: kos[m] for m in PRODUCT + [DIFFERENTIAL[0]]}
    initrd = initramfs(kernel, loaded, kwork, init="differential_init.sh")
    dtb = board_dtb(kernel, kwork, [])
    env = {"qv7042_modules": ",".join(PRODUCT), "qv7042_diff": DIFFERENTIAL[0],
           "qv7042_diff_dir": kwork, "qv7042_diff_mask": mask,
           "qv7042_data_base_of": "qv7042_adsp_dts", "qv7042_tag_off": tag_offset(kernel, kos),
           "qv7042_checkers": ",".join(sorted(kernel.checkers)) or "none"}
    report = Report(boot(kernel, dtb, initrd, kwork, env,
                         int(BASE_TIMEOUT + SECONDS_PER_NODE * count),
                         qemu_args=SEMIHOSTING, what=f"differential: {count} nodes, mask {mask}"))
    say = report.say
    for m in PRODUCT + [DIFFERENTIAL[0]]:
        if f"insmod {m} ok" not in say:
            report.fail(f"insmod {m} failed")
    for step in ("run ok", "rmmod ok", "end"):
        if step not in say:
            report.fail(f"the guest did not report '{step}' (console in {kwork}/console.log)")
    summary = next((s for s in say if s.startswith("summary ")), "")
    if summary != f"summary nodes={count} of {count} rc=0":
        report.fail(f"the guest's run: '{summary}'")
    for line in report.console()[0]:
        if BAD_CONSOLE.search(line):
            report.fail(f"console: {line.strip()}")
    if "kmemleak" in kernel.checkers:
        for size, lines in kmemleak_reports(report.tagged("kmemleak", "clean")):
            if any(OURS.search(l) for l in lines):
                report.fail(f"kmemleak: {size} bytes unreferenced, allocated by the modules: "
                            + " | ".join(l.strip() for l in lines if OURS.search(l)))
    check_taint(report, kernel)
    return kwork, report.problems


def compare(name, what, outdir, nodes_path, host_path, kwork, problems):
    """Node by node, the kernel's results against the host's; writes each differing node's
    .dts. Returns (nodes, identical)."""
    for old in os.listdir(outdir):  # an earlier run's, which this one would not replace
        if re.fullmatch(re.escape(name) + r"-node-\d+\.dts", old):
            os.remove(os.path.join(outdir, old))
    kern = results_of(os.path.join(kwork, "kernel.bin"), b"QV7042KR", False)
    logs = node_logs(os.path.join(kwork, "kmsg.txt"), problems)
    pending = next(logs, None)
    count = same = 0
    for i, (props, host) in enumerate(zip(nodes_of(nodes_path),
                                          results_of(host_path, b"QV7042HR", True))):
        count += 1
        k = next(kern, None)
        while pending and pending[0] < i:
            pending = next(logs, None)
        if k is not None:
            k["log"] = pending[1] if pending and pending[0] == i else None
        diffs = differences(host, k) if k else ["no result from the kernel"]
        if not diffs:
            same += 1
            continue
        title = f"kernel/differential {what}, node {i}, kernel {name}"
        with open(os.path.join(outdir, f"{name}-node-{i}.dts"), "w") as f:
            f.write(node_dts(props, host, k or {"log": []}, diffs, title))
        if count - same <= 5:
            print(f"kernel/differential ({name}): node {i} differs: " + "; ".join(diffs[:4]) +
                  f" ({outdir}/{name}-node-{i}.dts)", file=sys.stderr)
    for _ in logs:  # the records after the last node: the checks' reports
        pass
    return count, same


def main():
    ap = argparse.ArgumentParser(prog="kernel/differential", description=__doc__.split("\n\n")[0])
    ap.add_argument("outdir")
    ap.add_argument("--kernel", choices=list(KERNELS) + ["all"], default="all",
                    help="the kernel to boot, or all of kernel/run's (the default)")
    ap.add_argument("--seed", type=lambda s: int(s, 0), default=1, help="default 1")
    ap.add_argument("--count", type=int, default=1000,
                    help="generated nodes (default 1000), after those of --corpus")
    ap.add_argument("--corpus", help="a directory of fuzz_node_props inputs, one node each")
    ap.add_argument("--mask", type=int, choices=range(8), default=7,
                    help="the module's log mask during the parses (default 7)")
    ap.add_argument("--generator", help="fuzz/differential_nodes as built "
                    "(default $QV7042_DIFF_NODES, else build/fuzz/differential_nodes)")
    ap.add_argument("--keep", action="store_true", help="keep the work directory")
    args = ap.parse_args()

    generator = args.generator or os.environ.get("QV7042_DIFF_NODES") or DEFAULT_GENERATOR
    if not os.access(generator, os.X_OK):
        raise HarnessError(f"no differential_nodes at {generator}: build it first (make build)")
    os.makedirs(args.outdir, exist_ok=True)
    cache = os.path.join(os.environ.get("XDG_CACHE_HOME") or
                         os.path.join(os.path.expanduser("~"), ".cache"), "qv7042-kernel")
    work = tempfile.mkdtemp(prefix="qv7042-differential-")
    nodes_path, host_path = os.path.join(work, "nodes.bin"), os.path.join(work, "host.bin")
    cmd = [generator, "--seed", str(args.seed), "--count", str(args.count),
           "--mask", str(args.mask)]
    if args.corpus:
        cmd += ["--corpus", args.corpus]
    run(cmd + [nodes_path, host_path])
    count = node_count(nodes_path)
    what = f"seed {args.seed}, mask {args.mask}" + (f", corpus {args.corpus}" if args.corpus
                                                     else "")
    kernels = list(KERNELS) if args.kernel == "all" else [args.kernel]
    status = 0
    for name in kernels:
        kwork, problems = run_kernel(name, cache, work, nodes_path, count, args.mask)
        count, same = compare(name, what, args.outdir, nodes_path, host_path, kwork, problems)
        for p in problems[:20]:
            print(f"kernel/differential ({name}): FAIL: {p}", file=sys.stderr)
        if len(problems) > 20:
            print(f"kernel/differential ({name}): FAIL: {len(problems) - 20} more "
                  f"(console and log in {kwork})", file=sys.stderr)
        if same != count or problems:
            status = 1
        print(f"kernel/differential ({name}): {what}: {count} nodes: {same} identical",
              flush=True)
    if args.keep or status:
        log(f"work kept in {work}")
    else:
        shutil.rmtree(work, ignore_errors=True)
    return status


if __name__ == "__main__":
    try:
        sys.exit(main())
    except HarnessError as e:
        print(f"kernel/differential: error: {e}", file=sys.stderr)
        sys.exit(1)
