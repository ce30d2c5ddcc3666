# The modules: built for one kernel from a private directory, then checked for what the
# build recorded (dependencies, metadata, exports, no init), for a C++ rule that refuses a
# constructor and the C++ runtime, and, in the clang kernels, for the instrumentation the
# C++ objects carry.
import os
import re
import shutil
import subprocess

from commands import HarnessError, jobs, log, run

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
# The modules the guest loads first, in load order, each with what modpost must have
# recorded it depends on (so that the order is the dependency order).
MODULES = [("tarvel", set()), ("adsp_wlc", {"tarvel"}),
           ("qv7042_adsp_dts", {"tarvel", "adsp_wlc"}),
           ("qv7042_adsp_dts_test", {"qv7042_adsp_dts"})]
PRODUCT = ["tarvel", "adsp_wlc", "qv7042_adsp_dts"]
# Test-only: the planted faults (loaded last, in the clang kernels) and the KUnit suite
# (built where the kernel has KUnit; it may depend on any module above).
PLANTED = ("qv7042_planted", set())
KUNIT = "qv7042_adsp_dts_kunit"
# Test-only too: the in-kernel benchmark, loaded only by kernel/run --bench.
BENCH = ("qv7042_adsp_dts_bench", {"qv7042_adsp_dts"})
# And the guest side of kernel/differential, loaded only there.
DIFFERENTIAL = ("qv7042_adsp_dts_differential", {"qv7042_adsp_dts"})
EXPECTED_MODINFO = {"name": "qv7042_adsp_dts", "license": "GPL v2",
                    "description": "qv7042 adsp dts module driver"}
# Every export, plain EXPORT_SYMBOL with a CRC; the log tag is not among them.
EXPECTED_EXPORTS = dict(
    [(s, "tarvel") for s in ("tarvel_read_u32", "tarvel_read_u8_array",
                             "tarvel_read_count_strings", "tarvel_read_string_index")] +
    [(s, "adsp_wlc") for s in ("adsp_wlc_parse_rx_temp_para", "adsp_wlc_parse_rx_time_para",
                               "adsp_wlc_parse_rx_mode_cfg_para")] +
    [("qv7042_adsp_parse_dts", "qv7042_adsp_dts")])


def kbuild_dir(path, names=None):
    """A directory of links to kernel/'s build inputs, so the checkout gets no output."""
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    for name in os.listdir(HERE):
        if names is None and (name in ("Kbuild", "cxx_object_check") or
                              name.endswith((".c", ".cpp"))) or names and name in names:
            os.symlink(os.path.join(HERE, name), os.path.join(path, name))
    return path


def make_modules(kernel, kbuild, src, targets):
    return subprocess.run(["make", "-C", kernel.build_dir, f"M={kbuild}"] + kernel.make_vars +
                          [f"QV7042_SRC={src}", f"-j{jobs()}"] + targets,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def build_modules(kernel, work):
    """Builds and checks the modules; returns {name: path of the .ko}."""
    kbuild = kbuild_dir(os.path.join(work, "kbuild"))
    log(f"building the modules for {kernel.release}")
    r = make_modules(kernel, kbuild, REPO, ["modules"])
    if r.returncode != 0:
        raise HarnessError("building the modules failed:\n" +
                           r.stdout.decode(errors="replace")[-4000:])
    check_cxx_guard(kernel, work)
    names = [m for m, _ in MODULES] + [PLANTED[0], BENCH[0], DIFFERENTIAL[0]]
    if "kunit" in kernel.checkers:
        names.append(KUNIT)
    kos = {m: os.path.join(kbuild, m + ".ko") for m in names}
    check_modules(kernel, kos, os.path.join(kbuild, "Module.symvers"))
    if kernel.objdump:
        check_instrumentation(kernel, kbuild)
    return kos


# A static constructor and a call into the C++ runtime, which the C++ rule must refuse.
CXX_GUARD_PROBE = """
namespace { struct qv7042_guard { size_t v; qv7042_guard() : v(strlen("x")) {} } guard; }
extern "C" size_t *qv7042_guard_probe(void) { return new size_t(guard.v); }
"""


def check_cxx_guard(kernel, work):
    """Builds tarvel from a copy of its source with the probe appended; the build must
    stop on the constructor list and on operator new (in every kernel: under KASAN the
    compiler's own constructor is allowed, under LTO an ELF compile is what is read)."""
    src = os.path.join(work, "guard-src")
    shutil.copytree(os.path.join(REPO, "include"), os.path.join(src, "include"))
    shutil.copy(os.path.join(REPO, "core.mk"), src)
    os.makedirs(os.path.join(src, "tarvel"))
    with open(os.path.join(REPO, "tarvel", "tarvel.cpp")) as f:
        text = f.read()
    with open(os.path.join(src, "tarvel", "tarvel.cpp"), "w") as f:
        f.write(text + CXX_GUARD_PROBE)
    kbuild = kbuild_dir(os.path.join(work, "guard-kbuild"),
                        {"Kbuild", "cxx_object_check", "tarvel_glue.c"})
    r = make_modules(kernel, kbuild, src, ["tarvel.ko"])
    out = r.stdout.decode(errors="replace")
    if r.returncode == 0 or not re.search(r"not allowed in a kernel object:.*\.init_array.*_Znwm",
                                          out):
        raise HarnessError("the C++ rule let a static constructor or operator new through:\n"
                           + out[-2000:])


def check_modules(kernel, kos, symvers):
    """What modpost and the linker recorded: dependencies, metadata, exports, no init."""
    want = dict(MODULES + [PLANTED, BENCH, DIFFERENTIAL])
    loaded = set(want)
    for m, ko in kos.items():
        depends = set(filter(None, run(["modinfo", "-F", "depends", ko]).strip().split(",")))
        if m == KUNIT and not depends <= loaded:
            raise HarnessError(f"{m}.ko depends on {sorted(depends)}, beyond {sorted(loaded)}")
        if m != KUNIT and depends != want[m]:
            raise HarnessError(f"{m}.ko depends on {sorted(depends)}, expected {sorted(want[m])}")
    for field, value in EXPECTED_MODINFO.items():
        got = run(["modinfo", "-F", field, kos["qv7042_adsp_dts"]]).strip()
        if got != value:
            raise HarnessError(f"qv7042_adsp_dts.ko {field}: '{got}', expected '{value}'")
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
    for m in PRODUCT:
        syms = run([kernel.nm, kos[m]]).split()
        if "init_module" in syms or "cleanup_module" in syms:
            raise HarnessError(f"{m}.ko has an init or exit routine")


# The instrumentation a C++ function of a clang kernel carries, as llvm-objdump shows it.
BTI_C = re.compile(r"\t(bti\tc|hint\t#(0x22|34))$")
PAC = re.compile(r"\t(paciasp|hint\t#(0x19|25))$")
SCS_PUSH = re.compile(r"\tstr\tx30, \[x18\], #(0x8|8)$")
ASAN_CALL = re.compile(r"R_AARCH64_(CALL|JUMP)26\s+__asan_")


def functions(disassembly):
    """{function name: its lines} of an llvm-objdump -dr listing."""
    funcs, current = {}, None
    for line in disassembly.split("\n"):
        m = re.match(r"[0-9a-f]+ <([^>]+)>:$", line)
        if m:
            current = None if m.group(1).startswith("$") else m.group(1)
            if current:
                funcs[current] = []
        elif current and line.strip():
            funcs[current].append(line)
    return funcs


def text_symbols(kernel, path):
    """{name: T or t} of the functions an object defines (llvm-nm reads bitcode too)."""
    return {f[2]: f[1] for row in run([kernel.nm, "--defined-only", path]).split("\n")
            for f in [row.split()] if len(f) == 3 and f[1] in "Tt"}


def check_instrumentation(kernel, kbuild):
    """The C++ functions, read in the linked modules (what runs; under LTO the objects
    are bitcode): each global one starts with a BTI landing pad (bti c, or paciasp,
    which is one too), and some function pushes to the shadow call stack, signs its
    return address and, under KASAN, calls the KASAN checks: in each C++ object, or
    under LTO (which merges and inlines across objects) in each module."""
    owner = {}
    with open(os.path.join(kbuild, "modules.order")) as f:
        kos = [os.path.splitext(os.path.basename(line.strip()))[0] for line in f if line.strip()]
    for ko in kos:
        with open(os.path.join(kbuild, ko + ".mod")) as f:
            owner.update((os.path.basename(o), ko) for o in f.read().split())
    groups = {}
    for obj in sorted(o for o in owner if o.endswith("_cxx.o")):
        with open(os.path.join(kbuild, obj), "rb") as f:
            bitcode = f.read(4) == b"BC\xc0\xde"
        groups.setdefault(owner[obj] + ".ko" if bitcode else obj, []).append(obj)
    wants = [("a shadow call stack push", SCS_PUSH), ("pointer authentication", PAC)]
    if "kasan" in kernel.checkers:
        wants.append(("a KASAN check", ASAN_CALL))
    listings, linked = {}, {}
    summary = []
    for group, objs in groups.items():
        ko = owner[objs[0]]
        path = os.path.join(kbuild, ko + ".ko")
        if ko not in listings:
            listings[ko] = functions(run([kernel.objdump, "-dr", "--no-show-raw-insn", path]))
            linked[ko] = text_symbols(kernel, path)
        # The objects' functions left in the module (LTO may inline some); which are
        # global the module says (LTO makes the unexported ones local).
        funcs = {n: listings[ko][n] for obj in objs
                 for n in text_symbols(kernel, os.path.join(kbuild, obj))
                 if n in listings[ko] and not n.startswith("asan.")}
        if not funcs:
            summary.append(f"{group}: no functions")
            continue
        problems = [f"{n} has no BTI landing pad" for n, body in funcs.items()
                    if linked[ko].get(n) == "T" and
                    not (body and (BTI_C.search(body[0]) or PAC.search(body[0])))]
        for what, pattern in wants:
            if not any(pattern.search(l) for body in funcs.values() for l in body):
                problems.append(f"no function with {what}")
        if problems:
            raise HarnessError(f"C++ of {group}: " + "; ".join(problems))
        summary.append(f"{group}: {len(funcs)} functions")
    log("C++ instrumented (BTI, SCS, PAC" + (", KASAN" if "kasan" in kernel.checkers else "") +
        "): " + ", ".join(summary))
