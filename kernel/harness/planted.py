# kernel/run --planted: the table of planted faults. Each row applies one fault to a
# scratch copy of the sources, builds the modules and boots each kernel that must catch
# it, and holds only when the check meant for it fails with its message.
import os
import re
import shutil
import tempfile
from dataclasses import dataclass

from commands import HarnessError, log
from verdict import BLOCK_SIZE

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# What a build of the modules reads of the checkout.
SOURCES = ["include", "qv7042_adsp", "tarvel", "adsp_wlc", "kernel", "core.mk"]
# Parses of the stress loop in a planted run: enough for a fault of every parse to
# show in the counts, few enough to keep the table quick.
STRESS = 200

ENTRY = 'extern "C" int qv7042_adsp_parse_dts('
LINKED = "\tdi->config = cfg;\n"
RELEASED = "\tkfree(di);\n\treturn 0;\n"
# Checks several rows share, with the message each gives.
LIVE_LEFT = ("objects live after the parses: slab accounting",
             r"after 'freed', objects of the product modules left: \{'kmalloc-4k': \d+\}")
RELEASES = ("releases counted at the allocators' entry points",
            rf"caller's end line ' rc=0 size={BLOCK_SIZE} allocs=2 frees=0'")
SLAB_COUNTS = ("objects in use before and after the stress loop",
               r"kmalloc-4k: \d+ objects in use after the stress loop, \d+ before")
THIRD_ALLOCATION = ("allocations counted at the allocators' entry points",
                    rf"caller's end line ' rc=0 size={BLOCK_SIZE} allocs=3 frees=2'")
CXX_RULE = "the C++ rule: kernel/cxx_object_check"
# Parses in several threads at once, each against the same node's parse alone; and a fatal
# line of the console, which ends the run at once (kernel/harness/boot.py).
CONCURRENT = ("the concurrent parses, each against the same node's parse alone",
              r"concurrent parses: .*: thread \d+ of \d+, round \d+: ")
FATAL_LINE = "the console, read as it comes: a fatal line ends the run"
# The shared table parser's row of numbers, a local array; where the temperature table's
# four numbers are handed to its record (the lambda is inlined, so the pointer is known
# to point into the row).
TABLE_ROW = "\t\tif (!store(r, values))\n"
TEMP_ROW = "\t\t\t\t\t    para[r].temp_back = v[3];\n"
# An oops, which gki (PANIC_ON_OOPS) makes a panic, from one of UBSAN's traps: (the check,
# the line the console must show).
ARRAY_BOUNDS_TRAP = ("UBSAN's array-bounds trap", r"Internal error: BRK handler: 00000000f2005512")
LOCAL_BOUNDS_TRAP = ("UBSAN's local-bounds trap", r"Internal error: BRK handler: 00000000f2000001")
# Each RX FOD set read into the working record; a reader's call of the parse.
RX_FOD_READ = ("\t\tif (tarvel_read_u8_array(QV7042_LOG_TAG_TEXT, np, rows[i].name, set->rx_fod,\n"
               "\t\t\t\t\t QV7042_RX_FOD_DATA_LEN))\n\t\t\treturn;\n")
U8_READ = ("\treturn tarvel_read_u8_array(QV7042_LOG_TAG_TEXT, np, p.name, "
           "qv7042_field(cfg, p.offset),\n\t\t\t\t    p.size);\n")
# The block's allocation failing: the working record must be released.
BLOCK_FAILED = "\tif (!cfg) {\n\t\tkfree(di);\n\t\treturn -ENOMEM;\n\t}\n"
FAILSLAB = ("failslab, each allocation failed in turn", r"failslab: expected \[.*\], actual")
PER_FUNCTION = "instrumentation per function"


@dataclass
class Plant:
    fault: str
    kernels: tuple            # the kernels that must catch it
    edits: list               # (path, text there, its replacement); text None: appended
    caught: dict              # kernel -> [(the check meant to catch it, a regular
                              # expression its failure must match)]
    cmdline: str = ""         # more kernel parameters
    note: str = ""


TABLE = [
    Plant("a read one byte past a property's value (tarvel_read_u8_array reads len + 1)",
          ("clang",),
          [("tarvel/tarvel.cpp", "\t__builtin_memcpy(out, p, n);\n\treturn 0;\n",
            "\t__builtin_memcpy(out, p, n);\n\t(void)((const volatile u8 *)p)[len];\n\treturn 0;\n")],
          {"clang": [("the kernel log: KASAN",
                      r"BUG: KASAN: slab-out-of-bounds in tarvel_read_u8_array")]},
          note="Debian's kernel cannot see it: slub_debug's red zone catches writes, on "
               "free, and in 6.1 begins at the cache's object size (128 bytes at least on "
               "arm64), not at the value's length"),
    Plant("a write one byte past the block", ("clang",),
          [("qv7042_adsp/qv7042_adsp_dts.cpp", LINKED,
            LINKED + "\t((volatile u8 *)cfg)[sizeof(*cfg)] = 0;\n")],
          {"clang": [("the kernel log: KASAN",
                      r"BUG: KASAN: slab-out-of-bounds in qv7042_adsp_parse_dts")]},
          note="in Debian's kernel the byte lands in the unused tail of the kmalloc-2k "
               "object, before its red zone"),
    Plant("the working record leaked", ("debian", "clang"),
          [("qv7042_adsp/qv7042_adsp_dts.cpp", RELEASED, "\treturn 0;\n")],
          {"debian": [LIVE_LEFT, RELEASES, SLAB_COUNTS],
           "clang": [("kmemleak", r"kmemleak: \d+ bytes unreferenced, allocated by the modules"),
                     LIVE_LEFT]}),
    Plant("a third allocation through qv7042_kzalloc", ("debian",),
          [("qv7042_adsp/qv7042_adsp_dts.cpp", LINKED,
            LINKED + "\tkfree(qv7042_kzalloc(16));\n")],
          {"debian": [THIRD_ALLOCATION]}),
    Plant("a third allocation past the wrapper, with __kmalloc", ("debian", "clang"),
          [("qv7042_adsp/qv7042_adsp_dts.cpp", ENTRY,
            'extern "C" void *__kmalloc(size_t size, unsigned int flags);\n\n' + ENTRY),
           ("qv7042_adsp/qv7042_adsp_dts.cpp", LINKED,
            LINKED + "\tkfree(__kmalloc(16, 0xcc0));\n")],
          {"debian": [THIRD_ALLOCATION], "clang": [THIRD_ALLOCATION]}),
    Plant("a write to the working record after its release", ("debian", "clang"),
          [("qv7042_adsp/qv7042_adsp_dts.cpp", RELEASED,
            "\tkfree(di);\n\t((volatile u8 *)di)[0] = 1;\n\treturn 0;\n")],
          {"debian": [("the kernel log: slub_debug's poison",
                       r"BUG kmalloc-4k .*: Poison overwritten")],
           "clang": [("the kernel log: KASAN",
                      r"BUG: KASAN: use-after-free in qv7042_adsp_parse_dts")]}),
    Plant("the block's allocation not checked for NULL", ("clang", "gki"),
          [("qv7042_adsp/qv7042_adsp_dts.cpp", BLOCK_FAILED, "")],
          # The first parse whose block fails to be allocated writes through NULL.
          {"clang": [(FATAL_LINE, r"the run stopped: Internal error: Oops"),
                     ("the kernel log: KASAN", r"console: KASAN: null-ptr-deref")],
           "gki": [(FATAL_LINE, r"the run stopped: Internal error: Oops")]}),
    Plant("the working record leaked when the block's allocation fails", ("clang", "gki"),
          [("qv7042_adsp/qv7042_adsp_dts.cpp", BLOCK_FAILED,
            "\tif (!cfg)\n\t\treturn -ENOMEM;\n")],
          {"clang": [FAILSLAB, ("kmemleak", r"kmemleak: \d+ bytes unreferenced, allocated by "
                                            r"the modules")],
           "gki": [FAILSLAB, ("objects live after the failslab parses: slab accounting",
                              r"after the failslab parses, objects of the product modules "
                              r"left: \[")]},
          note="Debian's kernel cannot see it: nothing there makes an allocation fail, so "
               "no parse takes that path"),
    Plant("the RX FOD sets read through one static scratch buffer, shared by every caller",
          ("debian", "clang", "gki"),
          [("qv7042_adsp/qv7042_rx_fod.cpp", RX_FOD_READ,
            "\t\tstatic u8 scratch[QV7042_RX_FOD_DATA_LEN];\n\n"
            + RX_FOD_READ.replace("set->rx_fod,", "scratch,") +
            "\t\t__builtin_memcpy(set->rx_fod, scratch, QV7042_RX_FOD_DATA_LEN);\n")],
          {k: [CONCURRENT] for k in ("debian", "clang", "gki")},
          note="a parse alone cannot see it: only parses at the same time meet in the buffer"),
    Plant("a reader called through the other reader's prototype (tarvel_read_u32 as "
          "tarvel_read_u8_array)", ("clang", "gki"),
          [("qv7042_adsp/qv7042_adsp_dts.cpp", U8_READ,
            "\tauto read = reinterpret_cast<int (*)(const char *, const struct device_node *,\n"
            "\t\t\t\t\t\t const char *, u8 *, u32)>(&tarvel_read_u32);\n"
            "\tasm(\"\" : \"+r\"(read));\n"
            "\treturn read(QV7042_LOG_TAG_TEXT, np, p.name, qv7042_field(cfg, p.offset), "
            "p.size);\n")],
          {k: [(FATAL_LINE, r"the console showed a fatal report, so the run stopped: "
                         r"CFI failure at \S+ \[qv7042_adsp_dts\] \(target: tarvel_read_u32")]
           for k in ("clang", "gki")},
          note="Debian's kernel has no kCFI: there the call goes through, and its block "
               "differs from the host's"),
    Plant("a read one element past the shared table parser's row, by index (the "
          "temperature table's row of four)", ("clang", "gki"),
          [("adsp_wlc/adsp_wlc.cpp", TABLE_ROW,
            "\t\tasm volatile(\"\" : : \"r\"(values[cols]));\n" + TABLE_ROW)],
          {"clang": [("UBSAN's array-bounds check, reported",
                      r"UBSAN: array-index-out-of-bounds in \S*adsp_wlc\.cpp:\d+"),
                     ("the kernel log: KASAN's stack red zones",
                      r"BUG: KASAN: stack-out-of-bounds in adsp_wlc_parse_rx_temp_para")],
           "gki": [ARRAY_BOUNDS_TRAP]},
          note="Debian's kernel cannot see it: the read stays within the parser's stack "
               "frame, which nothing there checks"),
    Plant("a read one element past the shared table parser's row, through the record's "
          "pointer to it", ("clang", "gki"),
          [("adsp_wlc/adsp_wlc.cpp", TEMP_ROW,
            TEMP_ROW + "\t\t\t\t\t    asm volatile(\"\" : : \"r\"(v[4]));\n")],
          {"clang": [("the kernel log: KASAN's stack red zones",
                      r"BUG: KASAN: stack-out-of-bounds in adsp_wlc_parse_rx_temp_para")],
           "gki": [LOCAL_BOUNDS_TRAP]},
          note="UBSAN's array-bounds check cannot see it (a pointer, not an array, is "
               "indexed); local-bounds, which can, exists only as a trap, so in clang "
               "KASAN's red zones catch it"),
    Plant("a static constructor", ("debian",),
          [("tarvel/tarvel.cpp", None,
            'namespace { struct qv7042_ctor { size_t v; qv7042_ctor() : v(strlen("x")) {} '
            '} ctor; }\nextern "C" size_t qv7042_ctor_value(void) { return ctor.v; }\n')],
          {"debian": [(CXX_RULE, r"not allowed in a kernel object:.*\.init_array")]}),
    Plant("operator new", ("debian",),
          [("tarvel/tarvel.cpp", None,
            'extern "C" size_t *qv7042_new(void) { return new size_t(1); }\n')],
          {"debian": [(CXX_RULE, r"not allowed in a kernel object:.*_Znwm")]}),
    Plant("the C++ compiled without KASAN's flags", ("clang",),
          [("kernel/Kbuild", "qv7042_cxxflags = $(filter-out $(qv7042_c_only), ",
            "qv7042_cxxflags = $(filter-out $(qv7042_c_only) $(CFLAGS_KASAN), ")],
          {"clang": [(PER_FUNCTION, r"tarvel_read_u32 reads or writes through a pointer "
                                    r"without KASAN's checks")]}),
    Plant("KASAN's checks at userspace's shadow offset (the kernel's offset left out)",
          ("clang",),
          [("kernel/Kbuild", "qv7042_cxxflags = $(filter-out $(qv7042_c_only), ",
            "qv7042_cxxflags = $(filter-out $(qv7042_c_only) -mllvm -asan-%, ")],
          {"clang": [("KASAN's shadow offset, in every object's flags",
                      r"compiled without KASAN's shadow offset 0x[0-9a-f]+ .*: "
                      r"adsp_wlc_cxx\.o")]}),
    Plant("one function with no_sanitize(\"kernel-address\")", ("clang",),
          # (tarvel_read_u8_array copies with memcpy, which KASAN's memcpy checks
          # itself; tarvel_read_u32 reads the value and writes *out itself.)
          [("tarvel/tarvel.cpp", 'extern "C" int tarvel_read_u32(',
            'extern "C" __attribute__((no_sanitize("kernel-address"))) '
            'int tarvel_read_u32(')],
          {"clang": [(PER_FUNCTION, r"tarvel_cxx.o: tarvel_read_u32 reads or writes "
                                    r"through a pointer without KASAN's checks")]}),
    Plant("a C++ object with no functions", ("clang",),
          [("core.mk", "QV7042_TARVEL_SOURCES := tarvel/tarvel.cpp",
            "QV7042_TARVEL_SOURCES := tarvel/tarvel.cpp tarvel/tarvel_data.cpp"),
           ("tarvel/tarvel_data.cpp", None, 'extern "C" { int tarvel_data = 1; }\n')],
          {"clang": [(PER_FUNCTION,
                      r"tarvel_data_cxx.o: no functions, where its code was to be examined")]},
          note="under LTO the functions are counted per module, which merges its objects"),
    Plant("a wrong KUnit expectation", ("clang",),
          [("kernel/test/qv7042_adsp_dts_kunit.c",
            '\t\t\tAT(FIELD(rx_ss_good_lth), "\\x78\\x00\\x00\\x00"),',
            '\t\t\tAT(FIELD(rx_ss_good_lth), "\\x79\\x00\\x00\\x00"),')],
          {"clang": [("KUnit, each row", r"KUnit parse_fills_block row 2 'a few properties': "
                                          r"not ok: .*EXPECTATION FAILED")]}),
    Plant("a wrong log level on an error path (the rejected version at info)",
          ("clang", "gki"),
          [("qv7042_adsp/qv7042_fod_para_group.cpp",
            'brelvo_log_err("invalid tx version=%d\\n", version);',
            'brelvo_log_info("invalid tx version=%d\\n", version);')],
          {k: [("KUnit, each row's log lines",
                r"KUnit parse_fills_block row \d+ '[^']*': not ok: .*log line \d+: "
                r"'<6>\[I/wireless_qv7042_dts\] invalid tx version=")]
           for k in ("clang", "gki")},
          note="the cases' comparison with the host cannot see it, the host's tool being "
               "built from the same sources"),
    Plant("an off-by-one at the 75-string maximum of fod_para_group", ("clang", "gki"),
          [("qv7042_adsp/qv7042_fod_para_group.cpp",
            "\tif (count > max_strings)\n\t\tcount = max_strings;\n",
            "\tif (count >= max_strings)\n\t\tcount = max_strings - 1;\n")],
          {k: [("KUnit, each row", r"KUnit parse_fills_block row \d+ 'every table at its "
                                   r"maximum': not ok: .*bytes differ")]
           for k in ("clang", "gki")}),
    Plant("a KUnit table emptied, so its rows are skipped", ("clang",),
          [("kernel/test/qv7042_adsp_dts_kunit.c",
            '\t{ "np null", false, true, true },\n\t{ "para null", true, false, true },\n'
            '\t{ "size null", true, true, false },\n', "")],
          {"clang": [("KUnit, skips", r"KUnit case parse_null_argument: skipped")]}),
    Plant("a kernel parameter the kernel does not know", ("debian",), [],
          {"debian": [("the kernel command line",
                       r"Unknown kernel command line parameters: qv7042x_unknown=1")]},
          cmdline="qv7042x_unknown=1"),
]


def scratch_copy(plant, root):
    """The sources with the plant's edits; each edit's text must be there exactly once
    (so that the table follows the code it plants into)."""
    for name in SOURCES:
        src = os.path.join(REPO, name)
        dst = os.path.join(root, name)
        if os.path.isdir(src):
            shutil.copytree(src, dst)
        else:
            shutil.copy(src, dst)
    for path, old, new in plant.edits:
        full = os.path.join(root, path)
        text = open(full).read() if os.path.exists(full) else ""
        if old is None:
            text += "\n" + new
        elif text.count(old) != 1:
            raise HarnessError(f"planted '{plant.fault}': the text to replace is in {path} "
                               f"{text.count(old)} times, not once: {old!r}")
        else:
            text = text.replace(old, new)
        with open(full, "w") as f:
            f.write(text)


def run_plant(plant, kernel, nodes, cases, timeout, checked_run):
    """The problems of one planted run: the build's error, or the boot's failed checks."""
    work = tempfile.mkdtemp(prefix="qv7042-planted-")
    src = os.path.join(work, "src")
    os.makedirs(src)
    os.makedirs(os.path.join(work, "out"))
    scratch_copy(plant, src)
    try:
        report, _, _ = checked_run(kernel, nodes, cases, os.path.join(work, "out"), STRESS,
                                timeout, work, src=src, cmdline=plant.cmdline)
        problems = report.problems
    except HarnessError as e:
        problems = [str(e)]
    return problems, work


def run_table(kernels, nodes, cases, outdir, timeout, checked_run, only=None):
    """Runs every row (or those whose fault contains only) in each of its kernels;
    writes OUTDIR/planted.md; returns the rows not caught as meant."""
    missed, rows = [], []
    for plant in TABLE:
        if only and only not in plant.fault:
            continue
        for name in plant.kernels:
            log(f"planted: {plant.fault} ({name})")
            problems, work = run_plant(plant, kernels(name), nodes, cases, timeout, checked_run)
            lines = [line for p in problems for line in p.split("\n")]
            caught = True
            for check, pattern in plant.caught[name]:
                hit = next((l for l in lines if re.search(pattern, l)), None)
                rows.append((plant, name, check, hit))
                if hit is None:
                    caught = False
                    missed.append(f"{plant.fault} ({name}): {check} gave no failure matching "
                                  f"'{pattern}'; the run gave {problems[:5]}")
                else:
                    log(f"planted: caught by {check}: {hit.strip()[:200]}")
            if caught:
                shutil.rmtree(work, ignore_errors=True)
            else:
                log(f"planted: NOT CAUGHT as meant; console and build kept in {work}")
    write_table(rows, outdir)
    return missed


def cell(text):
    return text.replace("|", "\\|").strip()


def write_table(rows, outdir):
    os.makedirs(outdir, exist_ok=True)
    lines = ["| fault | kernel | check | message |", "|---|---|---|---|"]
    for plant, kernel, check, hit in rows:
        message = f"`{cell(hit)[:160]}`" if hit else "**not caught**"
        lines.append(f"| {cell(plant.fault)} | {kernel} | {cell(check)} | {message} |")
    notes = [f"- {plant.fault}: {plant.note}." for plant in TABLE if plant.note]
    with open(os.path.join(outdir, "planted.md"), "w") as f:
        f.write("\n".join(lines + [""] + notes) + "\n")
    log(f"planted-fault table in {os.path.join(outdir, 'planted.md')}")
