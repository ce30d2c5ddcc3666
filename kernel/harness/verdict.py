# The verdict on one boot: the outputs of every case (block and log lines) and every check
# of the run, from the guest's report. Each failed check adds a line to report.problems.
import os
import re
from collections import namedtuple

from commands import HarnessError, log
from modules import KUNIT, MODULES, PLANTED, REPO
from case_nodes import case_base
from protocol import shown

def module_block_size():
    """QV7042_ADSP_CONFIG_SIZE as the module's header defines it (and the header
    asserts it of the block's declaration), so the harness holds no copy of it."""
    with open(os.path.join(REPO, "qv7042_adsp", "qv7042_adsp.h")) as f:
        m = re.search(r"^#define QV7042_ADSP_CONFIG_SIZE (\d+)$", f.read(), re.M)
    if not m:
        raise HarnessError("qv7042_adsp/qv7042_adsp.h defines no QV7042_ADSP_CONFIG_SIZE")
    return int(m.group(1))


BLOCK_SIZE = module_block_size()
# What one full parse takes from the kernel's allocators and gives back, counted at
# their entry points: the working record and the block; the working record.
ALLOCS_PER_PARSE = 2
FREES_PER_PARSE = 1
# Taint bits an out-of-tree module sets by loading (O, and E where it is unsigned), and N
# where a KUnit suite ran; any other bit (a warning, an oops, a bad page, a lockup...) fails.
TAINT_LETTERS = "PFSRMBUDAWCIOELKXTN"
TAINT = {c: 1 << i for i, c in enumerate(TAINT_LETTERS)}
# The planted faults, by the checker that must catch each (the summary of a run).
PlantedFault = namedtuple("PlantedFault", "checker what")
# The UBSAN traps: what the guest writes to plant each, the code of its BRK (the
# "BRK handler" oops: 6.1 on arm64 has no UBSAN handler of its own), and the C++ function
# its pc must name.
UbsanTrap = namedtuple("UbsanTrap", "command what brk function")
UBSAN_TRAPS = [
    UbsanTrap("bounds", "an index past a local array (array-bounds)", "00000000f2005512",
              "qv7042_planted_index_past"),
    UbsanTrap("local-bounds", "a read through a pointer past a local array (local-bounds)",
              "00000000f2000001", "qv7042_planted_read_local"),
]
# Where the reads go on (the debug kernel), the same two are reported instead: UBSAN's
# array-bounds check reports the index, naming the source line and, in its stack, the
# function; KASAN's red zones around the locals report both reads. Each: the checker,
# the guest's command, what it is, the report's kind and the line the report must be.
StackReport = namedtuple("StackReport", "checker command what kind line function")
STACK_REPORTS = [
    StackReport("ubsan-report", "bounds", "an index past a local array (UBSAN's report)",
                "UBSAN:", r"UBSAN: array-index-out-of-bounds in \S*qv7042_planted\.cpp:\d+",
                "qv7042_planted_index_past"),
    StackReport("kasan-stack", "bounds", "an index past a local array (KASAN's stack red zones)",
                "BUG:", r"BUG: KASAN: stack-out-of-bounds in qv7042_planted_index_past\+",
                "qv7042_planted_index_past"),
    StackReport("kasan-stack", "local-bounds",
                "a read through a pointer past a local array (KASAN's stack red zones)",
                "BUG:", r"BUG: KASAN: stack-out-of-bounds in qv7042_planted_read_local\+",
                "qv7042_planted_read_local"),
]
PLANTED_FAULTS = [PlantedFault("kasan", "out-of-bounds read"), PlantedFault("kmemleak", "leak")] + \
    [PlantedFault("ubsan", t.what) for t in UBSAN_TRAPS] + \
    [PlantedFault(r.checker, r.what) for r in STACK_REPORTS] + [PlantedFault("cfi", "kCFI mismatch")]
# A live-object row: a cache, then the count of slub's alloc_traces line or of KFENCE's
# objects (kernel/guest/kfence_live.awk), then the allocating function.
LIVE_ROW = re.compile(r"(\S+)/(?:alloc_traces|kfence) (\d+) ")
BAD_CONSOLE = re.compile(r"BUG:|BUG [\w-]+ \(|WARNING:|Oops|Call trace|Kernel panic|"
                         r"Unable to handle kernel|soft lockup|INFO: task|Internal error|"
                         r"CFI failure|UBSAN:")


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
            # As the tool shows the module's lines: the bytes /dev/kmsg escaped are
            # back, and those a terminal must not get are escaped again.
            logs[current].append(b"<%d>" % level + shown(text))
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
    check_cmdline(report)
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
            m = LIVE_ROW.match(row)
            if m:
                counts[m.group(1)] = counts.get(m.group(1), 0) + int(m.group(2))
        return counts

    held = live("held")
    if held != {"kmalloc-2k": n_cases}:
        report.fail(f"while the {n_cases} blocks are held, objects of the product modules: "
                    f"expected {{'kmalloc-2k': {n_cases}}}, actual {held} "
                    "(is slub_debug's alloc_traces there?)")
    for phase in ("freed", "stress"):
        left = live(phase)
        if left:
            report.fail(f"after '{phase}', objects of the product modules left: {left}")
    result = " ".join(report.tagged("stress"))
    want = (f"parses={stress} allocs={ALLOCS_PER_PARSE * stress} "
            f"frees={FREES_PER_PARSE * stress} failures=0 mismatches=0")
    if result != want:
        report.fail(f"stress: expected '{want}', actual '{result}'")
    check_slab(report, n_cases, stress)
    if "rmmod ok" not in say:
        report.fail("rmmod of the test caller failed")


# What the guest's own parameters start with: the kernel hands them to /init.
GUEST_PARAMETER = "qv7042_"


def check_cmdline(report):
    """Every parameter of the command line is one the kernel knows: one it does not
    is handed to /init and has no effect (the guest's own variables aside)."""
    for _, text in report.records:
        m = re.match(rb'Unknown kernel command line parameters "(.*)", will be passed', text)
        if m:
            unknown = [p for p in m.group(1).decode().split() if not p.startswith(GUEST_PARAMETER)]
            if unknown:
                report.fail("Unknown kernel command line parameters: " + " ".join(unknown))


# The concurrent parses' result: the summary, then each thread's first difference.
THREADS_SUMMARY = re.compile(r"threads=(\d+) cpus=(\d+) rounds=(\d+) cases=(\d+) parses=(\d+) "
                             r"allocs=(-?\d+) frees=(-?\d+) differences=(\d+) "
                             r"readers_held=(\d+) holds=(\d+) hold_ns=\d+(.*)$")
THREADS_DIFFERENCE = re.compile(r"thread=(\d+) case=case-(\d+) round=(\d+) differences=(\d+): "
                                r"(.*)$")
# The guest's CPUs, at the least: one parse must be able to run beside another.
MIN_CPUS = 2
# The property readers whose every return the threads hold a moment (tarvel's four).
HELD_READERS = 4


def check_threads(report, paths, rounds):
    """The concurrent parses: at least two CPUs, two threads on each, every thread
    through every case rounds times with the readers' returns held, each parse's
    allocations and releases those of one parse, and no parse that differs from the same
    node's parse alone (the case's, or its variant's). Sets report.threads to the number
    of parses."""
    report.threads = 0
    rows = report.tagged("threads")
    m = THREADS_SUMMARY.match(rows[0]) if rows else None
    if not m:
        report.fail(f"concurrent parses: no result (threads: {rows[:1]})")
        return
    threads, cpus, got_rounds, cases, parses, allocs, frees, differences, held, holds = \
        (int(x) for x in m.groups()[:10])
    rest = m.group(11)
    report.threads = parses
    if cpus < MIN_CPUS:
        report.fail(f"concurrent parses: the guest has {cpus} CPU(s), at least {MIN_CPUS} "
                    "needed for parses at the same time")
    if threads < 2 * cpus:
        report.fail(f"concurrent parses: {threads} threads on {cpus} CPUs, expected two a CPU")
    want = threads * rounds * len(paths)
    if got_rounds != rounds or cases != len(paths) or parses != want or rest:
        report.fail(f"concurrent parses: {parses} parses of {cases} cases in {threads} threads "
                    f"of {got_rounds} rounds{rest}, expected {want} ({rounds} rounds of "
                    f"{len(paths)} cases)")
    if held != HELD_READERS or parses and not holds:
        report.fail(f"concurrent parses: the returns of {held} of the {HELD_READERS} property "
                    f"readers held ({holds} times), expected every one")
    if allocs != ALLOCS_PER_PARSE * parses or frees != FREES_PER_PARSE * parses:
        report.fail(f"concurrent parses: {parses} parses made {allocs} allocations and "
                    f"{frees} releases, expected {ALLOCS_PER_PARSE * parses} and "
                    f"{FREES_PER_PARSE * parses}")
    named = 0
    for row in rows[1:]:
        d = THREADS_DIFFERENCE.match(row)
        if not d:
            report.fail(f"concurrent parses: unreadable line '{row}'")
            continue
        t, i, r, n, what = int(d.group(1)), int(d.group(2)), d.group(3), d.group(4), d.group(5)
        named += int(n)
        case = paths[i] if i < len(paths) else f"case-{i}"
        report.fail(f"concurrent parses: {case}: thread {t} of {threads}, round {r}: {what} "
                    f"({n} of its parses differ)")
    if named != differences:
        report.fail(f"concurrent parses: {differences} parses differ, {named} named")


def check_slab(report, n_cases, stress):
    """The objects in use in the caches of a parse, after the stress loop against before
    it. An object left behind by every parse of even one case adds stress / n_cases;
    the rest of the kernel comes and goes by one or two (a growth of half that fails)."""
    limit = stress // n_cases // 2
    counts = {}
    for phase in ("before", "after"):
        for row in report.tagged("slab", phase):
            f = row.split()
            counts.setdefault(f[0], {})[phase] = int(f[1])
    if not counts:
        report.fail("no slab counts around the stress loop")
    for cache, c in sorted(counts.items()):
        log(f"{cache} objects in use before/after the stress loop: "
            f"{c.get('before')}/{c.get('after')}")
        if c.get("before") is None or c.get("after") is None or \
                c["after"] - c["before"] > limit:
            report.fail(f"{cache}: {c.get('after')} objects in use after the stress loop, "
                        f"{c.get('before')} before (more than {limit} left)")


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
        want_end = f" rc=0 size={BLOCK_SIZE} allocs={ALLOCS_PER_PARSE} frees={FREES_PER_PARSE}"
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


def check_boot_log(report, kernel):
    """The kernel log since boot shows each of what the kernel's boot must show."""
    texts = [t.decode("latin-1") for _, t in report.records]
    for what, pattern in kernel.boot_log:
        if not any(re.search(pattern, t) for t in texts):
            report.fail(f"boot log: not shown: {what} (no line matching '{pattern}')")


def check_taint(report, kernel):
    """The taint mask once the clean checks are done: only what loading the modules sets."""
    allowed = TAINT["O"] | (0 if kernel.signed_modules else TAINT["E"]) | \
        (TAINT["N"] if "kunit" in kernel.checkers else 0)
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
    """The kernel log of the failslab parses and the KUnit suite, of the stress loop and
    after it, before anything is planted: no report of any checker, in every kernel (the
    console shows only errors from these checks on)."""
    for phase in ("checks", "stress", "clean"):
        for line in report.tagged("dmesg", phase):
            if BAD_CONSOLE.search(line):
                report.fail(f"kernel log ({phase}): {line.strip()}")
    if "kmemleak" in kernel.checkers:
        leaks = kmemleak_reports(report.tagged("kmemleak", "clean"))
        for size, lines in leaks:
            if any(OURS.search(l) for l in lines):
                report.fail(f"kmemleak: {size} bytes unreferenced, allocated by the modules: "
                            + " | ".join(l.strip() for l in lines if OURS.search(l)))
    if "failslab" in kernel.checkers:
        check_failslab(report)
    kunit = None
    if "kunit" in kernel.checkers:
        kunit = check_kunit(report)
    if "modsig" in kernel.checkers:
        check_unsigned_refused(report)
    return kunit


def check_unsigned_refused(report):
    """The unsigned copy of a product module did not load: insmod says the key was
    rejected, and the kernel logged why."""
    said = [s for s in report.say if s.startswith("unsigned tarvel ")]
    if len(said) != 1 or not said[0].startswith("unsigned tarvel refused: ") or \
            "Key was rejected by service" not in said[0]:
        report.fail(f"unsigned module: expected it refused with 'Key was rejected by "
                    f"service', actual {said}")
    if not any(b"Loading of unsigned module is rejected" in t for _, t in report.records):
        report.fail("unsigned module: no 'Loading of unsigned module is rejected' in the log")


def check_failslab(report):
    """Each allocation of a parse failed in turn: -ENOMEM after exactly that many
    allocations, the ones before it released, the injection consumed, nothing
    written through para or size, and (the live objects after) nothing left."""
    want = [f"nth={n} rc=-12 allocs={n} frees={n - 1} injected=1 untouched=1"
            for n in range(1, ALLOCS_PER_PARSE + 1)]
    got = report.tagged("failslab")
    if "failslab ok" not in report.say or got != want:
        report.fail(f"failslab: expected {want}, actual {got}")
    forced = sum("FAULT_INJECTION: forcing a failure" in l for l in report.tagged("dmesg", "checks"))
    if forced != ALLOCS_PER_PARSE:
        report.fail(f"failslab: {forced} injected failures logged, expected {ALLOCS_PER_PARSE}")
    rows = report.tagged("live", "failslab")
    if rows != ["done"]:
        report.fail("after the failslab parses, objects of the product modules left: "
                    f"{rows[:8]}")


KTAP_ROW = re.compile(r"( *)(not ok|ok) (\d+) (.*?)( # SKIP.*)?$")


def check_kunit(report):
    """The suite's KTAP from the kernel log: every row of every case ran (as many as
    the suite's tables hold, which it says first), none failed or was skipped, and the
    totals agree. A failing row is named with its case and parameter, and the
    expectation that failed. Returns the number of rows passed."""
    lines = report.tagged("kunit", KUNIT)
    if f"insmod {KUNIT} ok" not in report.say:
        report.fail(f"insmod {KUNIT} failed")
    stated = next((dict(kv.split("=") for kv in l.split()[2:]) for l in lines
                   if l.startswith(f"{KUNIT}: rows ")), None)
    if stated is None:
        report.fail(f"KUnit: no row counts from {KUNIT} (did it run?)")
        return 0
    ran, results, case, pending = {}, {}, None, []
    suite_ok = False
    for line in lines:
        m = re.match(r" *# Subtest: (\S+)$", line)
        if m and m.group(1) != KUNIT:
            case = m.group(1)
            ran[case] = 0
            continue
        m = KTAP_ROW.match(line)
        if not m:
            if "FAILED" in line or pending:
                pending.append(line.strip())
            continue
        depth, status, number, desc, skip = m.groups()
        if len(depth) >= 8:
            ran[case] = ran.get(case, 0) + 1
            where = f"{case} row {number} '{desc}'"
        elif len(depth) >= 4:
            results[desc] = status
            where = f"case {desc}"
        else:
            suite_ok = desc == KUNIT and status == "ok" and not skip
            where = f"suite {desc}"
        if status == "not ok":
            report.fail(f"KUnit {where}: not ok" + (": " + " | ".join(pending) if pending else ""))
        if skip:
            report.fail(f"KUnit {where}: skipped ({skip.strip()}), which is not a pass")
        pending = []
    for name, rows in stated.items():
        if results.get(name) is None:
            report.fail(f"KUnit case {name}: no result")
        if ran.get(name, 0) != int(rows):
            report.fail(f"KUnit case {name}: {ran.get(name, 0)} rows ran, its table has {rows}")
    want = sum(int(r) for r in stated.values())
    totals = next((m.groups() for l in lines
                   for m in [re.match(r" *# Totals: pass:(\d+) fail:(\d+) skip:(\d+) ", l)] if m),
                  None)
    if totals != (str(want), "0", "0"):
        report.fail(f"KUnit totals (pass, fail, skip): {totals}, expected ({want}, 0, 0)")
    if not suite_ok:
        report.fail(f"KUnit: no 'ok' line for the suite {KUNIT}")
    return want


def check_stack_report(report, r):
    """One planted read past a local array reported once by its checker, the report
    naming the function that read (its first line, or the stack that follows it)."""
    log = report.tagged("dmesg", r.command)
    reports = [l for l in log if r.kind in l]
    if len(reports) != 1 or not re.search(r.line, reports[0]) or \
            not any(re.search(r"\b%s\+0x" % r.function, l) for l in log):
        report.fail(f"planted {r.what}: expected one '{r.line}' naming {r.function}, "
                    f"actual {reports}")


def check_planted(report, kernel, clean_taint):
    """Each planted fault caught once by its checker, and the taint they add accounted
    for: B for the KASAN report, D for the oopses of the UBSAN and kCFI traps."""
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
        # The scan says what it found in the kernel log too; nothing else may be there.
        leak_log = report.tagged("dmesg", "leak")
        if not any(re.search(r"kmemleak: [1-9]\d* new suspected memory leaks", l)
                   for l in leak_log):
            report.fail(f"planted leak: no 'new suspected memory leaks' in the kernel log: "
                        f"{leak_log}")
        for line in leak_log:
            if BAD_CONSOLE.search(line):
                report.fail(f"kernel log (leak): {line.strip()}")
    want_panic = "1" if kernel.panic_on_oops else "0"
    if f"panic_on_oops {want_panic}" not in say:
        report.fail(f"panic_on_oops: expected {want_panic} until the planted faults, actual "
                    f"{[s for s in say if s.startswith('panic_on_oops')]}")
    if "ubsan" in kernel.checkers:
        for trap in UBSAN_TRAPS:
            log = report.tagged("dmesg", trap.command)
            oopses = [l for l in log if "Internal error: BRK handler:" in l]
            if len(oopses) != 1 or f"BRK handler: {trap.brk} " not in oopses[0] or \
                    not any(re.search(r"pc : %s\+" % trap.function, l) for l in log):
                report.fail(f"planted {trap.what}: expected one 'Internal error: BRK handler: "
                            f"{trap.brk}' with pc in {trap.function}, actual {oopses}")
            if any("not trapped" in l for l in log) or f"planted {trap.command} exit 0" in say:
                report.fail(f"planted {trap.what}: the read returned")
        expected |= TAINT["D"]
    for r in STACK_REPORTS:
        if r.checker in kernel.checkers:
            check_stack_report(report, r)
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
    # 6.1 on arm64 can warn in context tracking (ct_kernel_exit) on the idle task after
    # an oops in a system call: W then comes with that warning, after the first oops.
    phases = [t.command for t in UBSAN_TRAPS if "ubsan" in kernel.checkers] + \
        (["cfi"] if "cfi" in kernel.checkers else [])

    def after_oops(lines):
        first = next((i for i, l in enumerate(lines) if "Internal error:" in l), len(lines))
        return lines[first:]
    if any("WARNING:" in l for l in after_oops([l for phase in phases
                                                for l in report.tagged("dmesg", phase)]) +
           after_oops(report.console()[1])):
        expected |= TAINT["W"]
    values = [int(m.group(1)) for s in say for m in [re.match(r"tainted planted (\d+)$", s)] if m]
    if not values or values[0] != expected:
        got = values[0] if values else None
        report.fail(f"taint after the planted faults: {got} "
                    f"({taint_letters(got or 0)}), expected {expected} ({taint_letters(expected)})")
    for line in report.console()[1]:
        if "Kernel panic" in line:
            report.fail(f"console: {line.strip()}")
