# The verdict on one boot: the outputs of every case (block and log lines) and every check
# of the run, from the guest's report. Each failed check adds a line to report.problems.
import os
import re

from commands import HarnessError, log
from modules import KUNIT, MODULES, PLANTED, REPO
from case_nodes import case_base


def module_block_size():
    """QV7042_ADSP_CONFIG_SIZE as the module's header defines it (and the header
    asserts it of the block's declaration), so the harness holds no copy of it."""
    with open(os.path.join(REPO, "qv7042_adsp", "qv7042_adsp.h")) as f:
        m = re.search(r"^#define QV7042_ADSP_CONFIG_SIZE (\d+)$", f.read(), re.M)
    if not m:
        raise HarnessError("qv7042_adsp/qv7042_adsp.h defines no QV7042_ADSP_CONFIG_SIZE")
    return int(m.group(1))


BLOCK_SIZE = module_block_size()
ALLOCS_PER_PARSE = 2
# Taint bits an unsigned out-of-tree module sets by loading (O and E), and N where a
# KUnit suite ran; any other bit (a warning, an oops, a bad page, a lockup...) fails.
TAINT_LETTERS = "PFSRMBUDAWCIOELKXTN"
TAINT = {c: 1 << i for i, c in enumerate(TAINT_LETTERS)}
ALLOWED_TAINT = TAINT["O"] | TAINT["E"]
BAD_CONSOLE = re.compile(r"BUG:|BUG [\w-]+ \(|WARNING:|Oops|Call trace|Kernel panic|"
                         r"Unable to handle kernel|soft lockup|INFO: task|Internal error|"
                         r"CFI failure")


def taint_letters(value):
    return "".join(c for i, c in enumerate(TAINT_LETTERS) if value >> i & 1)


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
    for m, _ in MODULES:
        if f"insmod {m} ok" not in say:
            report.fail(f"insmod {m} failed")
    for what in ("np", "para", "size"):
        if not any(re.match(rb"qv7042_test: null %s: rc=-22 allocs=0 ok$" % what.encode(), t)
                   for _, t in report.records):
            report.fail(f"null {what} call: expected -22, nothing allocated, outputs untouched")

    def live(phase):
        counts = {}
        rows = report.tagged("live", phase)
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
    result = " ".join(report.tagged("stress"))
    want = f"parses={stress} allocs={ALLOCS_PER_PARSE * stress} failures=0 mismatches=0"
    if n_cases and result != want:
        report.fail(f"stress: expected '{want}', actual '{result}'")
    if "rmmod ok" not in say:
        report.fail("rmmod of the test caller failed")


def write_outputs(report, paths, outdir):
    logs, ends, outside = case_logs(report)
    blocks = {}
    for row in report.tagged("block"):
        name, hexline = row.split(" ", 1)
        blocks.setdefault(name, bytearray()).extend(bytes.fromhex(hexline))
    for line in outside + report.console()[0]:
        if BAD_CONSOLE.search(line):
            report.fail(f"console: {line.strip()}")
    for i, path in enumerate(paths):
        base = case_base(path)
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


def check_taint(report, kernel):
    """The taint mask once the clean checks are done: only what loading the modules sets."""
    allowed = ALLOWED_TAINT | (TAINT["N"] if "kunit" in kernel.checkers else 0)
    values = [int(m.group(1)) for s in report.say for m in [re.match(r"tainted (\d+)$", s)] if m]
    if not values:
        report.fail("no taint report")
        return None
    if values[0] & ~allowed:
        report.fail(f"kernel tainted {values[0]} ({taint_letters(values[0])}): "
                    "a warning, oops or bad page")
    return values[0]


def kmemleak_reports(lines):
    """[(size, report lines)] of a /sys/kernel/debug/kmemleak listing."""
    reports = []
    for line in lines:
        m = re.match(r"unreferenced object 0x[0-9a-f]+ \(size (\d+)\):", line)
        if m:
            reports.append((int(m.group(1)), [line]))
        elif reports:
            reports[-1][1].append(line)
    return reports


OURS = re.compile(r"\[(%s)\]" % "|".join([m for m, _ in MODULES] + [PLANTED[0], KUNIT]))


def check_clean(report, kernel):
    """The kernel's checkers after the stress loop, the failslab parses and the KUnit
    suite, before anything is planted: no report of any of them."""
    for line in report.tagged("dmesg", "clean"):
        if BAD_CONSOLE.search(line):
            report.fail(f"kernel log: {line.strip()}")
    if "kmemleak" in kernel.checkers:
        leaks = kmemleak_reports(report.tagged("kmemleak", "clean"))
        for size, lines in leaks:
            if any(OURS.search(l) for l in lines):
                report.fail(f"kmemleak: {size} bytes unreferenced, allocated by the modules: "
                            + " | ".join(l.strip() for l in lines if OURS.search(l)))
    if "failslab" in kernel.checkers:
        check_failslab(report)
    if "kunit" in kernel.checkers:
        check_kunit(report)


def check_failslab(report):
    """Each of the two allocations failed in turn: -ENOMEM after exactly that many
    allocations, the injection consumed, nothing written through para or size, and
    (the live objects after) nothing left allocated."""
    want = [f"nth={n} rc=-12 allocs={n} injected=1 untouched=1"
            for n in range(1, ALLOCS_PER_PARSE + 1)]
    got = report.tagged("failslab")
    if "failslab ok" not in report.say or got != want:
        report.fail(f"failslab: expected {want}, actual {got}")
    forced = sum("FAULT_INJECTION: forcing a failure" in l for l in report.tagged("dmesg", "clean"))
    if forced != ALLOCS_PER_PARSE:
        report.fail(f"failslab: {forced} injected failures logged, expected {ALLOCS_PER_PARSE}")
    rows = report.tagged("live", "failslab")
    if rows != ["done"]:
        report.fail(f"after the failslab parses, objects of qv7042_kzalloc left: {rows}")


def check_kunit(report):
    """The suite ran (its KTAP results are in debugfs) and no case is "not ok"."""
    lines = [l.strip() for l in report.tagged("kunit", KUNIT)]
    cases = [l for l in lines if re.match(r"(not )?ok \d+ ", l)]
    totals = next((m.group(1) for l in lines
                   for m in [re.match(r"# Totals: pass:(\d+) fail:0 ", l)] if m), None)
    if f"insmod {KUNIT} ok" not in report.say:
        report.fail(f"insmod {KUNIT} failed")
    if not lines:
        report.fail(f"KUnit: no results of the suite {KUNIT} (did it run?)")
    failed = [l for l in cases if l.startswith("not ok")]
    if failed:
        report.fail("KUnit: " + "; ".join(failed))
    elif not any(re.match(r"ok \d+ (- )?%s$" % KUNIT, l) for l in lines):
        report.fail(f"KUnit: no 'ok' line for the suite {KUNIT}")
    return totals


def check_planted(report, kernel, clean_taint):
    """Each planted fault caught once by its checker, and the taint they add accounted
    for: B for the KASAN report, D for the kCFI oops."""
    say = report.say
    if f"insmod {PLANTED[0]} ok" not in say:
        report.fail(f"insmod {PLANTED[0]} failed")
    expected = clean_taint or 0
    if "kasan" in kernel.checkers:
        bugs = [l for l in report.tagged("dmesg", "kasan") if "BUG:" in l]
        want = "BUG: KASAN: slab-out-of-bounds in qv7042_planted_read_past"
        if len(bugs) != 1 or want not in bugs[0]:
            report.fail(f"planted out-of-bounds read: expected one '{want}', actual {bugs}")
        expected |= TAINT["B"]
    if "kmemleak" in kernel.checkers:
        leaks = [(size, lines) for size, lines in kmemleak_reports(report.tagged("kmemleak",
                                                                                 "planted"))
                 if any(OURS.search(l) for l in lines)]
        # (kmemleak gives the size of the slab object, the kmalloc cache's, not 1234)
        if len(leaks) != 1 or not any("qv7042_planted_leak" in l for l in leaks[0][1]):
            report.fail("planted leak: expected one report of an object from "
                        f"qv7042_planted_leak, actual {[l[:1] for _, l in leaks]}")
    if "cfi" in kernel.checkers:
        log = report.tagged("dmesg", "cfi")
        failures = [l for l in log if "CFI failure at" in l]
        if len(failures) != 1 or "qv7042_planted_call_as_other" not in failures[0] or \
                not any("Oops - CFI" in l for l in log):
            report.fail(f"planted kCFI mismatch: expected one 'CFI failure at "
                        f"qv7042_planted_call_as_other' and its oops, actual {failures}")
        if any("not trapped" in l for l in log) or "planted cfi exit 0" in say:
            report.fail("planted kCFI mismatch: the call returned")
        expected |= TAINT["D"]
        # 6.1 on arm64 can warn in context tracking (ct_kernel_exit) on the idle task
        # after an oops in a system call: W then comes with that warning, after the oops.
        oops = next((i for i, l in enumerate(log) if "Oops - CFI" in l), len(log))
        if any("WARNING:" in l for l in log[oops:] + report.console()[1]):
            expected |= TAINT["W"]
    values = [int(m.group(1)) for s in say for m in [re.match(r"tainted planted (\d+)$", s)] if m]
    if not values or values[0] != expected:
        got = values[0] if values else None
        report.fail(f"taint after the planted faults: {got} "
                    f"({taint_letters(got or 0)}), expected {expected} ({taint_letters(expected)})")
    for line in report.console()[1]:
        if "Kernel panic" in line:
            report.fail(f"console: {line.strip()}")
