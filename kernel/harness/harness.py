#!/usr/bin/env python3
# The harness behind kernel/run: builds the modules for one of three arm64 Linux 6.1 kernels,
# boots it under qemu with the chip node of every case file, and writes what the kernel gave.
"""Writes, for every case file, OUTDIR/<base>.bin (the block the in-kernel caller
received) and OUTDIR/<base>.log (the module's kernel log lines of that parse, "<L>text").

--kernel debian (the default) is Debian's own arm64 kernel, downloaded once into
${XDG_CACHE_HOME:-~/.cache}/qv7042-kernel; clang (the debug kernel) and gki (the kernel of an
Android 14 device on 6.1) are clang-built kernels the harness builds there from Debian's
linux-source-6.1 (kernel/configs/, kernel/patches/). The run boots once and also checks the
null-argument calls, the allocations and releases of each parse counted at the allocators,
a stress loop of full parses with no object left behind, parses in several kernel threads
at once (two on each of the guest's CPUs, each block and line count against its case's parse
alone) and a clean taint mask and kernel log; in clang also KASAN, kmemleak, failslab, KUnit and kCFI, in gki the boot's hardening,
signed modules (an unsigned one refused), KUnit, kCFI and UBSAN's bounds traps, each clean
and each catching its planted fault. The guest's own arm64 qv7042-dts (--guest-tool) then
parses and checks each case's node in the kernel's live tree: its block and log lines must
be the module's, its check report the host tool's. Exit status 0 only when all of that
held. --planted runs the table of planted faults instead."""

import argparse
import dataclasses
import os
import shutil
import sys
import tempfile

import bench
import planted
from boot import boot
from case_nodes import REPO, case_base, chip_node, input_options, tool_path
from clang_kernel import KERNELS as CLANG_KERNELS, clang_kernel
from commands import HarnessError, log
from debian_kernel import debian_kernel
from guest_image import board_dtb, initramfs
from guest_tool import check_guest_tool, guest_tool_path
from module_signing import sign_modules
from modules import KUNIT, MODULES, PRODUCT, build_modules
from protocol import Report
from verdict import PLANTED_FAULTS, check_boot_log, check_clean, check_planted, check_run, \
    check_taint, check_threads, write_outputs

def debian(cache, kasan_hw_tags):
    if kasan_hw_tags:
        raise HarnessError("--kasan-hw-tags: the debian kernel has no KASAN on MTE tags")
    return debian_kernel(cache)


KERNELS = {"debian": debian,
           **{name: (lambda cache, kasan_hw_tags, name=name:
                     clang_kernel(name, cache, kasan_hw_tags)) for name in CLANG_KERNELS}}


def log_steps(report):
    """How long each step of the guest took, from its uptime marks."""
    last, steps = 0.0, []
    for row in report.tagged("time"):
        at, step = row.split(" ", 1)
        steps.append(f"{step} {float(at) - last:.1f} s")
        last = float(at)
    if steps:
        log("guest steps: " + ", ".join(steps))


def thread_rounds(kernel, paths):
    """The rounds of the concurrent parses: each thread parses every case in each, and at
    least kernel.thread_parses times in all."""
    return max(1, -(-kernel.thread_parses // len(paths)))


def checked_run(kernel, nodes, paths, outdir, stress, timeout, work, src=None, cmdline="",
                guest=None):
    """Builds the modules (from src, default this checkout), boots the kernel with the
    case nodes and every check, writes the outputs; returns (the report with its
    problems, the KUnit rows passed, the cases the guest's tool gave the module's results
    in). cmdline: more kernel parameters. guest: (the arm64 tool the guest runs on each
    case, the host tool, its input options), or None for no guest tool."""
    kos = build_modules(kernel, work, **({"src": src} if src else {}))
    if kernel.signed_modules:
        sign_modules(kernel, kos, work)
    dtb = board_dtb(kernel, work, nodes)
    initrd = initramfs(kernel, kos, work, guest[0] if guest else None, nodes=nodes)
    guest_env = {"qv7042_modules": ",".join(m for m, _ in MODULES),
                 "qv7042_product": ",".join(PRODUCT), "qv7042_stress": stress,
                 "qv7042_threads": thread_rounds(kernel, paths),
                 "qv7042_checkers": ",".join(sorted(kernel.checkers)) or "none",
                 "qv7042_kunit": KUNIT}
    if cmdline:
        kernel = dataclasses.replace(kernel, debug_cmdline=f"{kernel.debug_cmdline} {cmdline}")
    report = Report(boot(kernel, dtb, initrd, work, guest_env, timeout))
    log_steps(report)
    write_outputs(report, paths, outdir)
    check_boot_log(report, kernel)
    guest_same = check_guest_tool(report, paths, guest[1], guest[2], outdir) if guest else 0
    check_run(report, len(paths), stress)
    check_threads(report, paths, thread_rounds(kernel, paths))
    clean_taint = check_taint(report, kernel)
    kunit = check_clean(report, kernel)
    if kernel.checkers:
        check_planted(report, kernel, clean_taint)
    return report, kunit, guest_same


def planted_table(args, nodes, cache, work):
    kernels = {}

    def kernel(name):
        if name not in kernels:
            kernels[name] = KERNELS[name](cache, False)
        return kernels[name]
    missed = planted.run_table(kernel, nodes, args.cases, args.outdir, args.timeout,
                               checked_run, only=args.fault)
    shutil.rmtree(work, ignore_errors=True)
    for m in missed:
        print(f"kernel/run: FAIL: planted fault not caught as meant: {m}", file=sys.stderr)
    if not missed:
        log("ok: every planted fault caught by the check meant for it")
    return 1 if missed else 0


def main():
    ap = argparse.ArgumentParser(prog="kernel/run", description=__doc__.split("\n\n")[0])
    ap.add_argument("outdir")
    ap.add_argument("cases", nargs="*", metavar="CASE",
                    help="a .dts, .dtb or live-tree directory, read as qv7042-dts reads it "
                    "(with --planted, default examples/board.dts)")
    ap.add_argument("--kernel", choices=list(KERNELS), default="debian",
                    help="the kernel to boot (default debian)")
    ap.add_argument("--stress", type=int, default=os.environ.get("QV7042_STRESS"),
                    help="full parses in the stress loop (default $QV7042_STRESS, else the "
                    "kernel's: 10000, 2000 under KASAN)")
    ap.add_argument("--thread-parses", type=int, metavar="N",
                    help="parses of each thread of the concurrent parses (two threads a CPU), "
                    "at least: whole rounds of the cases (default 100)")
    ap.add_argument("--timeout", type=int, default=600, help="seconds for the boot")
    ap.add_argument("--keep", action="store_true", help="keep the build and console.log")
    ap.add_argument("--tool", help="the qv7042-dts that picks each case's node "
                    "(default $QV7042_DTS, else build/qv7042-dts)")
    ap.add_argument("--guest-tool", help="the arm64 qv7042-dts the guest runs on each case "
                    "(default $QV7042_GUEST_DTS, else build-arm64/qv7042-dts)")
    ap.add_argument("-I", dest="include_dirs", action="append", default=[], metavar="DIR",
                    help="include directory for cpp and dtc, as the tool's -I (repeatable)")
    ap.add_argument("--overlay", action="append", default=[], metavar="FILE",
                    help="overlay applied to every case, as the tool's --overlay (repeatable)")
    ap.add_argument("--node", help="the node, as the tool's --node: a path, alias or label")
    ap.add_argument("--kasan-hw-tags", action="store_true",
                    help="gki: boot with KASAN on MTE tags on (kasan=on); under Debian's qemu "
                    "7.2, whose MTE tag storage is faulty, that boot dies (docs/kernel.md)")
    ap.add_argument("--bench", action="store_true",
                    help="instead of the checks, time parses of the one case against its bare "
                    "property look-ups (writes OUTDIR/kernel-bench.txt; fails on no time)")
    ap.add_argument("--planted", action="store_true",
                    help="instead, the table of planted faults (kernel/harness/planted.py): each "
                    "applied to a scratch copy of the sources, in each kernel meant to catch "
                    "it; fails unless each is caught by its check (writes OUTDIR/planted.md)")
    ap.add_argument("--fault", metavar="TEXT",
                    help="with --planted, only the rows whose fault contains TEXT")
    args = ap.parse_intermixed_args()
    if args.planted and not args.cases:
        args.cases = [os.path.join(REPO, "examples", "board.dts")]
    if not args.cases:
        raise HarnessError("no case given")
    if args.bench and len(args.cases) != 1:
        raise HarnessError("--bench takes one case")

    bases = [case_base(p) for p in args.cases]
    if len(set(bases)) != len(bases):
        raise HarnessError("case files need distinct base names (outputs are <base>.bin/.log)")
    # The tools first, so a missing one leaves nothing behind.
    tool = tool_path(args.tool)
    guest_tool = None if args.bench or args.planted else guest_tool_path(args.guest_tool)
    os.makedirs(args.outdir, exist_ok=True)
    cache = os.path.join(os.environ.get("XDG_CACHE_HOME") or
                         os.path.join(os.path.expanduser("~"), ".cache"), "qv7042-kernel")
    work = tempfile.mkdtemp(prefix="qv7042-kernel-")

    options = input_options(args.include_dirs, args.overlay, args.node)
    nodes = [chip_node(tool, p, options) for p in args.cases]
    if args.planted:
        return planted_table(args, nodes, cache, work)
    kernel = KERNELS[args.kernel](cache, args.kasan_hw_tags)
    stress = int(args.stress or kernel.stress)
    if args.thread_parses:
        kernel = dataclasses.replace(kernel, thread_parses=args.thread_parses)
    if args.bench:
        kos = build_modules(kernel, work)
        if kernel.signed_modules:
            sign_modules(kernel, kos, work)
        dtb = board_dtb(kernel, work, nodes)
        initrd = initramfs(kernel, bench.modules(kos), work)
        bench.write_report(Report(boot(kernel, dtb, initrd, work, bench.guest_env(kernel, kos),
                                 args.timeout, debug=False)), args.outdir)
        shutil.rmtree(work, ignore_errors=True)
        return 0
    report, kunit, guest_same = checked_run(kernel, nodes, args.cases, args.outdir, stress,
                                            args.timeout, work, guest=(guest_tool, tool, options))
    if report.problems:
        for p in report.problems:
            print(f"kernel/run: FAIL: {p}", file=sys.stderr)
        print(f"kernel/run: console and build kept in {work}", file=sys.stderr)
        return 1
    log(f"ok: {len(args.cases)} case(s), null calls, {stress} stress parses, "
        f"{report.threads} concurrent parses, "
        "nothing left allocated, kernel not tainted beyond loading the modules; "
        f"the guest's qv7042-dts gave the module's blocks and lines in {guest_same} case(s)")
    if kernel.boot_log:
        log(f"ok ({kernel.name}): the boot shows " + ", ".join(w for w, _ in kernel.boot_log))
    if kernel.checkers:
        kunit = f", KUnit {kunit} rows passed" if "kunit" in kernel.checkers else ""
        log(f"ok ({kernel.name}): " + ", ".join(sorted(kernel.checkers)) +
            f" clean{kunit}; planted faults caught: " +
            ", ".join(f.what for f in PLANTED_FAULTS if f.checker in kernel.checkers))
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
