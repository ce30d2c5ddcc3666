# kernel/run --bench: what a parse costs in a booted kernel, next to its floor (the
# look-ups, the two zeroed allocations, the free of the working record and, at mask 7, one
# _printk a line) and next to the bare property look-ups, with the log mask at 0 and at 7
# (kernel/test/qv7042_adsp_dts_bench.c). A benchmark, not a test: the run fails when the
# benchmark cannot run, never on a time.
import os
import re

from commands import HarnessError, log, run
from modules import BENCH, MODULES, PRODUCT

# The goals: ratios to the bare look-ups, and to each mask's floor.
GOALS = {"mask0_ratio": 1.5, "mask7_ratio": 3.0}
FLOOR_GOALS = {"mask0_floor_ratio": 1.2, "mask7_floor_ratio": 1.2}
LOOPS = 2000


def load_note():
    """The host's load beside its CPUs: under qemu's TCG every guest instruction is host
    work, so other work on the host slows the cases and widens their spread."""
    load, cpus = os.getloadavg()[0], os.cpu_count() or 1
    busy = " (busy machine: other work was running, times are noisy)" if load > cpus / 4 else ""
    return f"host load average {load:.1f} on {cpus} CPUs{busy}"


def tag_offset(kernel, kos):
    """The log tag's offset in qv7042_adsp_dts.ko's .data, which the guest adds to the
    section's address from sysfs (the tag is not exported, and kallsyms keeps no data
    symbols of modules)."""
    ko = kos["qv7042_adsp_dts"]
    sections = {m.group(1): m.group(2) for m in re.finditer(
        r"^\s*\[\s*(\d+)\]\s+(\S+)", run(["readelf", "-SW", ko]), re.M)}
    m = re.search(r"^\s*\d+:\s+([0-9a-f]+)\s+\d+\s+OBJECT\s+GLOBAL\s+\S+\s+(\d+)\s+"
                  r"qv7042_log_tag$", run(["readelf", "-sW", ko]), re.M)
    if not m or sections.get(m.group(2)) != ".data":
        raise HarnessError("qv7042_adsp_dts.ko: no qv7042_log_tag in .data")
    return "0x" + m.group(1)


def guest_env(kernel, kos):
    return {"qv7042_modules": ",".join(m for m, _ in MODULES if m in PRODUCT),
            "qv7042_bench": LOOPS, "qv7042_tag_off": tag_offset(kernel, kos)}


def modules(kos):
    """The modules the bench's guest needs: the product's and the benchmark."""
    return {m: ko for m, ko in kos.items() if m in PRODUCT or m == BENCH[0]}


def write_report(report, outdir):
    """Prints the result beside the goals and writes it to OUTDIR/kernel-bench.txt."""
    lines = report.tagged("bench")
    values = dict(kv.split("=", 1) for line in lines for kv in line.split())
    if not all(k in values for k in list(GOALS) + list(FLOOR_GOALS)):
        alerts = report.tagged("dmesg", "bench")
        raise HarnessError("the in-kernel benchmark gave no result" +
                           ("".join("\n  " + a for a in alerts) if alerts else ""))
    with open(os.path.join(outdir, "kernel-bench.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    log(f"bench: {values['loops']} runs of each case a round, {values['rounds']} rounds, "
        f"{values['lookups']} look-ups and {values['lines']} lines a parse; medians per run: "
        f"look-ups {values['reads_ns']} ns, parse mask 0 {values['parse_mask0_ns']} ns, "
        f"mask 7 {values['parse_mask7_ns']} ns; floor mask 0 {values['floor_mask0_ns']} ns, "
        f"mask 7 {values['floor_mask7_ns']} ns; the floor with the readers in place of the "
        f"bare look-ups, mask 0 {values['readers_mask0_ns']} ns; {load_note()}")
    for key, goal in GOALS.items():
        ratio = float(values[key])
        log(f"bench: {key.replace('_ratio', '')} / look-ups = {ratio:.3f} (goal at most {goal}: "
            f"{'met' if ratio <= goal else 'MISSED'})")
    for key, goal in FLOOR_GOALS.items():
        ratio = float(values[key])
        spread = values[key.replace("_ratio", "_rounds")]
        log(f"bench: {key.replace('_floor_ratio', '')} / floor = {ratio:.3f} (rounds {spread}; "
            f"goal at most {goal}: {'met' if ratio <= goal else 'MISSED'})")
