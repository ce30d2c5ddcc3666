# The guest's own qv7042-dts: the arm64 tool the initramfs carries runs on each case's node
# in the booted kernel's live tree (kernel/guest/guest_init.sh). Its block and log lines must be
# the module's, byte for byte, and its check report the host tool's of the same case, the
# input's and the node's paths aside. The same holds for its parse of the node from the
# device images (guest_images.py) read as the partitions /dev/block/by-name/vendor_boot_a and
# dtbo_a.
import base64
import binascii
import os
import re
import subprocess

from case_nodes import REPO, case_base
from commands import HarnessError, log

DEFAULT_GUEST_TOOL = os.path.join(REPO, "build-arm64", "qv7042-dts")
EM_AARCH64 = 183
GUEST_TREE = b"/proc/device-tree"
OUTPUTS = ("parse.block", "parse.err", "check.out", "check.err", "image.block", "image.err")
# Lines the tool writes on its own behalf, not the module's: not in the kernel's log.
TOOL_WARNING = b"qv7042-dts: warning: "


def guest_tool_path(given):
    """The arm64 qv7042-dts the guest runs: --guest-tool, else $QV7042_GUEST_DTS, else the
    arm64 build's own."""
    path = given or os.environ.get("QV7042_GUEST_DTS") or DEFAULT_GUEST_TOOL
    try:
        with open(path, "rb") as f:
            head = f.read(20)
    except OSError as e:
        raise HarnessError(f"no arm64 qv7042-dts at {path} ({e.strerror}): build it first "
                           "(make build-arm64), or name it with --guest-tool")
    if head[:4] != b"\x7fELF" or int.from_bytes(head[18:20], "little") != EM_AARCH64:
        raise HarnessError(f"{path} is not an AArch64 program (make build-arm64)")
    return path


def guest_runs(report):
    """{case name: {"parse exit": N, "check exit": N, output name: bytes}} from the report;
    an output whose lines do not decode is reported and left out."""
    runs, chunks = {}, {}
    for row in report.tagged("tool"):
        name, what, rest = (row.split(" ", 2) + ["", ""])[:3]
        m = re.fullmatch(r"exit (\d+)", rest)
        if m:
            runs.setdefault(name, {})[f"{what} exit"] = int(m.group(1))
        elif what in OUTPUTS:
            chunks.setdefault((name, what), []).append(rest)
    for (name, what), lines in chunks.items():
        try:
            runs.setdefault(name, {})[what] = base64.b64decode("".join(lines), validate=True)
        except binascii.Error as e:
            report.fail(f"{name}: the guest's {what} came out garbled on the console ({e})")
    return runs


def host_check(tool, path, options):
    """(status, report) of the host tool's check of the case, and the node's path."""
    node = subprocess.run([tool, "node", path] + options, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    first = node.stdout.split(b"\n", 1)[0]
    if node.returncode != 0 or not first.startswith(b"// /"):
        raise HarnessError(f"{path}: qv7042-dts node gives no node path")
    r = subprocess.run([tool, "check", path] + options, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return r.returncode, r.stdout, first[3:]


def without_paths(text, tree, node):
    return text.replace(tree, b"<INPUT>").replace(node, b"<NODE>")


def module_lines(err):
    return [l for l in err.split(b"\n") if l and not l.startswith(TOOL_WARNING)]


def module_differences(what, block, err, kernel_block, kernel_log):
    """What in a parse's block and log lines differs from the module's."""
    problems = []
    if block != kernel_block:
        at = next((k for k, (a, b) in enumerate(zip(block, kernel_block)) if a != b),
                  min(len(block), len(kernel_block)))
        problems.append(f"{what}block differs from the module's (first at byte {at}, "
                        f"{len(block)} bytes against {len(kernel_block)})")
    guest_log = module_lines(err)
    if guest_log != kernel_log:
        at = next((k for k, (a, b) in enumerate(zip(guest_log, kernel_log)) if a != b),
                  min(len(guest_log), len(kernel_log)))
        problems.append(f"{what}log differs from the module's at line {at + 1}: guest "
                        f"{guest_log[at:at + 1]!r}, module {kernel_log[at:at + 1]!r}")
    return problems


def check_guest_tool(report, paths, tool, options, outdir):
    """For every case: the guest tool's parse exits 0 with the module's block and log lines,
    and its check exits and reports as the host's. Writes OUTDIR/<base>.guest.{bin,log,check} and <base>.host.check."""
    if "tool done" not in report.say:
        report.fail("the guest's qv7042-dts did not run (no 'tool done')")
        return 0
    runs = guest_runs(report)
    same = 0
    for i, path in enumerate(paths):
        base, name = case_base(path), f"case-{i}"
        run = runs.get(name)
        if not run or "parse exit" not in run or "check exit" not in run:
            report.fail(f"{path}: no run of the guest's qv7042-dts on /qv7042-cases/{name}")
            continue
        out = {what: run.get(what, b"") for what in OUTPUTS}
        for ext, data in (("bin", out["parse.block"]), ("log", out["parse.err"]),
                          ("check", out["check.out"])):
            with open(os.path.join(outdir, f"{base}.guest.{ext}"), "wb") as f:
                f.write(data)
        problems = []
        if run["parse exit"] != 0:
            problems.append(f"parse exits {run['parse exit']}: "
                            + out["parse.err"].decode("latin-1").strip()[-300:])
        try:
            with open(os.path.join(outdir, base + ".bin"), "rb") as f:
                kernel_block = f.read()
            with open(os.path.join(outdir, base + ".log"), "rb") as f:
                kernel_log = [l for l in f.read().split(b"\n") if l]
        except OSError:
            continue  # the module's own outputs are missing: reported already
        problems += module_differences("", out["parse.block"], out["parse.err"], kernel_block,
                                       kernel_log)
        if "image exit" not in run:
            problems.append("no parse of the device images")
        elif run["image exit"] != 0:
            problems.append(f"parse of the device images exits {run['image exit']}: "
                            + out["image.err"].decode("latin-1").strip()[-300:])
        else:
            problems += module_differences("from the device images: ", out["image.block"],
                                           out["image.err"], kernel_block, kernel_log)
        status, host_report, host_node = host_check(tool, path, options)
        guest_node = f"/qv7042-cases/{name}".encode()
        if run["check exit"] != status:
            problems.append(f"check exits {run['check exit']}, the host's {status}: "
                            + out["check.err"].decode("latin-1").strip()[-300:])
        with open(os.path.join(outdir, f"{base}.host.check"), "wb") as f:
            f.write(host_report)
        if without_paths(out["check.out"], GUEST_TREE, guest_node) != \
                without_paths(host_report, path.encode(), host_node):
            problems.append("check reports otherwise than the host's (see "
                            f"{base}.guest.check and {base}.host.check)")
        for p in problems:
            report.fail(f"{path}: the guest's qv7042-dts: {p}")
        if not problems:
            same += 1
    log(f"the guest's qv7042-dts: {same} of {len(paths)} case(s) with the module's block and "
        "log lines, also from the device images, and the host's check report")
    return same
