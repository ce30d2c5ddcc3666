# The modules: built for one kernel from a private directory, then checked for what the
# build recorded (dependencies, metadata, exports, no init), for a C++ rule that refuses a
# constructor and the C++ runtime, and, in the clang kernels, for the instrumentation the
# C++ objects carry.
import os
import re
import shutil
import subprocess

from commands import HarnessError, jobs, log, run

# The M= folder (kernel/), whose sources Kbuild builds, and the checkout. The product's
# modules are built at its top, the test-only ones in TEST_DIR.
KERNEL = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REPO = os.path.dirname(KERNEL)
TEST_DIR = "test"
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


def is_build_input(name):
    return name in ("Kbuild", "cxx_object_check") or name.endswith((".c", ".cpp", ".h"))


def kbuild_dir(path, names=None, kernel_dir=KERNEL):
    """A directory of links to kernel/'s build inputs, so the checkout gets no output: the
    top's, and (unless names picks some of the top's) those of TEST_DIR in a folder of its
    own, where Kbuild writes the test-only modules."""
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    for name in os.listdir(kernel_dir):
        if names is None and is_build_input(name) or names and name in names:
            os.symlink(os.path.join(kernel_dir, name), os.path.join(path, name))
    if names is None:
        os.makedirs(os.path.join(path, TEST_DIR))
        for name in os.listdir(os.path.join(kernel_dir, TEST_DIR)):
            if is_build_input(name):
                os.symlink(os.path.join(kernel_dir, TEST_DIR, name),
                           os.path.join(path, TEST_DIR, name))
    return path


def ko_path(kbuild, name):
    """Where Kbuild writes a module: the product's at the top, the rest in TEST_DIR."""
    return os.path.join(kbuild, name + ".ko") if name in PRODUCT else \
        os.path.join(kbuild, TEST_DIR, name + ".ko")


def make_modules(kernel, kbuild, src, targets):
    return subprocess.run(["make", "-C", kernel.build_dir, f"M={kbuild}"] + kernel.make_vars +
                          [f"QV7042_SRC={src}", f"-j{jobs()}"] + targets,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def build_modules(kernel, work, src=REPO):
    """Builds and checks the modules from the checkout src (this one, or a scratch copy
    with a planted fault); returns {name: path of the .ko}."""
    kbuild = kbuild_dir(os.path.join(work, "kbuild"), kernel_dir=os.path.join(src, "kernel"))
    log(f"building the modules for {kernel.release}")
    r = make_modules(kernel, kbuild, src, ["modules"])
    if r.returncode != 0:
        raise HarnessError("building the modules failed:\n" +
                           r.stdout.decode(errors="replace")[-4000:])
    check_cxx_guard(kernel, work)
    names = [m for m, _ in MODULES] + [PLANTED[0], BENCH[0], DIFFERENTIAL[0]]
    if "kunit" in kernel.checkers:
        names.append(KUNIT)
    kos = {m: ko_path(kbuild, m) for m in names}
    check_modules(kernel, kos, os.path.join(kbuild, "Module.symvers"))
    if kernel.objdump:
        check_instrumentation(kernel, kbuild)
    if "kasan" in kernel.checkers:
        check_shadow_offset(kernel, kbuild)
    return kos


def module_objects(kbuild):
    """{module: (path of its .ko, [paths of its objects])}, from what Kbuild recorded:
    modules.order, and each module's .mod beside its .ko."""
    found = {}
    with open(os.path.join(kbuild, "modules.order")) as f:
        kos = [os.path.join(kbuild, line.strip()) for line in f if line.strip()]
    for ko in kos:
        with open(os.path.splitext(ko)[0] + ".mod") as f:
            objs = [os.path.join(kbuild, o) for o in f.read().split()]
        found[os.path.splitext(os.path.basename(ko))[0]] = (ko, objs)
    return found


def cmd_file(obj):
    """The .<object>.cmd file where Kbuild records an object's command, beside it."""
    return os.path.join(os.path.dirname(obj), f".{os.path.basename(obj)}.cmd")


# What KASAN's stack instrumentation adds to a compile line (clang's spelling).
KASAN_STACK_FLAG = "-asan-stack=1"


def check_shadow_offset(kernel, kbuild):
    """Every object of the modules compiled with KASAN's shadow at the kernel's offset.
    Kbuild passes the offset only when a probe compile (cc-option) accepts it, and
    falls back to -fsanitize=kernel-address alone, whose checks then address
    userspace's shadow and fault at the first check. With "kasan-stack" every object is
    also compiled with red zones around its locals."""
    with open(os.path.join(kernel.build_dir, ".config")) as f:
        m = re.search(r"^CONFIG_KASAN_SHADOW_OFFSET=(0x[0-9a-f]+)$", f.read(), re.M)
    if not m:
        raise HarnessError("the KASAN kernel's .config has no CONFIG_KASAN_SHADOW_OFFSET")
    offset = re.compile(r"(-asan-mapping-offset=|-fasan-shadow-offset=)%s\b" % m.group(1))
    wrong, flat = [], []
    for _, objs in module_objects(kbuild).values():
        for obj in objs:
            with open(cmd_file(obj)) as f:
                line = f.read()
            if not offset.search(line):
                wrong.append(os.path.basename(obj))
            if "kasan-stack" in kernel.instrumentation and KASAN_STACK_FLAG not in line:
                flat.append(os.path.basename(obj))
    problems = []
    if wrong:
        problems.append(f"compiled without KASAN's shadow offset {m.group(1)} (Kbuild's "
                        f"probe of the compiler failed?): {', '.join(sorted(wrong))}")
    if flat:
        problems.append(f"compiled without {KASAN_STACK_FLAG} (no red zones around the "
                        f"locals): {', '.join(sorted(flat))}")
    if problems:
        raise HarnessError("\n".join(problems))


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
# A call that overwrites the return address, and the return address saved on the stack.
CALL = re.compile(r"\tblr?\t")
SAVES_LR = re.compile(r"\t(stp\t\w+, x30|str\tx30), \[sp")
# A load or store and its base register; the current task's pointer (the stack
# protector's canary is read through it).
MEMORY = re.compile(r"\t(ld|st)[a-z0-9]*\t[^\[]*\[(\w+)")
CURRENT = re.compile(r"\tmrs\t(x\d+), SP_EL0$")
# kCFI's read of the type hash before the target of an indirect call, not a data access.
KCFI_HASH = re.compile(r"\tldur\tw16, \[x\d+, #-0x4\]$")
RELOCATION = re.compile(r"^\s+[0-9a-f]+:\s+R_AARCH64_(\w+)")
# Bases that are not a pointer the code was handed: the stack (sp, the frame
# pointer) and the shadow call stack (x18).
OWN_BASES = {"sp", "x29", "x18"}
# C++ objects that define data only, each with the reason it has no functions: any
# other object without functions fails (its code would have gone unexamined).
DATA_ONLY = {"qv7042_log_tag_cxx.o": "the log tag instance, read by the other objects"}
# UBSAN's bounds checks in the code, by how the kernel has them: as traps (brk #0x55NN for
# a check with a handler, array-bounds: 0x5512; brk #0x1 for local-bounds), or as calls
# of the kernel's report of an index out of range.
UBSAN_CODE = {"ubsan": re.compile(r"\tbrk\t#(0x55[0-9a-f]{2}|0x1)$"),
              "ubsan-report": re.compile(r"R_AARCH64_(CALL|JUMP)26\s+__ubsan_handle_out_of_bounds")}
# A UBSAN check is left only where an index into an array of known size is not provably
# in range: the product module's C++ has such reads (the planted faults too); tarvel's
# and adsp_wlc's index only through pointers, so none is wanted there.
UBSAN_TRAPPED = ("qv7042_adsp_dts", PLANTED[0])
# The compiler options that put UBSAN's bounds checks in, by how the kernel has them:
# (each that every C++ object's compile line must have, each that it must not). Kbuild
# adds them per object, outside KBUILD_CFLAGS.
UBSAN_FLAGS = {
    "ubsan": (("-fsanitize=array-bounds", "-fsanitize=local-bounds",
               "-fsanitize-undefined-trap-on-error"), ()),
    # array-bounds alone, reported: local-bounds exists only as a trap.
    "ubsan-report": (("-fsanitize=array-bounds",), ("-fsanitize-undefined-trap-on-error",)),
}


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


def function_facts(body):
    """What one function's code does and carries."""
    pointer_access = False
    task = set()
    for i, line in enumerate(body):
        m = CURRENT.search(line)
        if m:
            task.add(m.group(1))
            continue
        m = MEMORY.search(line)
        if not m or m.group(2) in OWN_BASES or m.group(2) in task or KCFI_HASH.search(line):
            continue
        # A named global at a constant offset (the address's low bits relocated in the
        # instruction itself): KASAN leaves those unchecked, being in bounds.
        nxt = RELOCATION.match(body[i + 1]) if i + 1 < len(body) else None
        if nxt and "LO12" in nxt.group(1):
            continue
        pointer_access = True
    return {
        "bti": bool(body) and bool(BTI_C.search(body[0]) or PAC.search(body[0])),
        "pac": any(PAC.search(l) for l in body),
        "scs": any(SCS_PUSH.search(l) for l in body),
        "kasan": any(ASAN_CALL.search(l) for l in body),
        "saves_lr": any(CALL.search(l) or SAVES_LR.search(l) for l in body),
        "pointer_access": pointer_access,
    }


def function_problems(name, facts, is_global, wants):
    """(what the function lacks that it must carry, what it lacks with leave), for the
    instrumentation the kernel wants."""
    problems, allowed = [], []
    if "bti" in wants and is_global and not facts["bti"]:
        problems.append(f"{name} has no BTI landing pad")
    if "pac" in wants and not facts["pac"]:
        problems.append(f"{name} does not sign its return address (PAC)")
    if "scs" in wants and not facts["scs"]:
        if facts["saves_lr"]:
            problems.append(f"{name} saves its return address but not on the shadow call stack")
        else:
            allowed.append(f"{name}: no shadow call stack push (a leaf: its return address "
                           "never leaves x30)")
    if "kasan" in wants and not facts["kasan"]:
        if facts["pointer_access"]:
            problems.append(f"{name} reads or writes through a pointer without KASAN's checks")
        else:
            allowed.append(f"{name}: no KASAN check (it touches no memory through a pointer)")
    return problems, allowed


def text_symbols(kernel, path):
    """{name: T or t} of the functions an object defines (llvm-nm reads bitcode too)."""
    return {f[2]: f[1] for row in run([kernel.nm, "--defined-only", path]).split("\n")
            for f in [row.split()] if len(f) == 3 and f[1] in "Tt"}


def check_instrumentation(kernel, kbuild):
    """The C++ functions, read in the linked modules (what runs; under LTO the objects
    are bitcode), one by one, for what the kernel's Kernel.instrumentation lists: with
    "bti" each global one starts with a BTI landing pad (bti c, or paciasp, which is one
    too); with "pac" each signs its return address; with "scs" each that saves it pushes
    it to the shadow call stack; with "kasan" each that reads or writes through a pointer
    calls KASAN's checks. Functions are grouped by C++ object, or under LTO (which merges
    and inlines across objects) by module; a group without functions fails unless it is
    one of DATA_ONLY. With "ubsan" (traps) or "ubsan-report" every C++ object's compile
    line must also have UBSAN's bounds options as the kernel has them, and the modules of
    UBSAN_TRAPPED must hold its traps, or its calls of the report."""
    owner, ko_paths, obj_paths = {}, {}, {}
    for ko, (ko_path, objs) in module_objects(kbuild).items():
        ko_paths[ko] = ko_path
        for o in objs:
            owner[os.path.basename(o)] = ko
            obj_paths[os.path.basename(o)] = o
    groups = {}
    for obj in sorted(o for o in owner if o.endswith("_cxx.o")):
        with open(obj_paths[obj], "rb") as f:
            bitcode = f.read(4) == b"BC\xc0\xde"
        groups.setdefault(owner[obj] + ".ko" if bitcode else obj, []).append(obj)
    wants = kernel.instrumentation
    ubsan = next((u for u in UBSAN_FLAGS if u in wants), None)
    listings, linked = {}, {}
    summary, problems, allowed = [], [], []
    trapped = set()
    for group, objs in groups.items():
        ko = owner[objs[0]]
        path = ko_paths[ko]
        if ko not in listings:
            listings[ko] = functions(run([kernel.objdump, "-dr", "--no-show-raw-insn", path]))
            linked[ko] = text_symbols(kernel, path)
        # The objects' functions left in the module (LTO may inline some); which are
        # global the module says (LTO makes the unexported ones local).
        funcs = {n: listings[ko][n] for obj in objs
                 for n in text_symbols(kernel, obj_paths[obj])
                 if n in listings[ko] and not n.startswith("asan.")}
        if ubsan:
            need, refuse = UBSAN_FLAGS[ubsan]
            for obj in objs:
                line = compile_line(obj_paths[obj])
                problems += [f"{obj} compiled without {flag}" for flag in need
                             if flag not in line]
                problems += [f"{obj} compiled with {flag}" for flag in refuse if flag in line]
            if any(UBSAN_CODE[ubsan].search(l) for body in funcs.values() for l in body):
                trapped.add(ko)
        if not funcs:
            if group in DATA_ONLY:
                summary.append(f"{group}: no functions ({DATA_ONLY[group]})")
            else:
                problems.append(f"{group}: no functions, where its code was to be examined")
            continue
        if group in DATA_ONLY:
            problems.append(f"{group}: has functions, though listed as data only")
        for name, body in funcs.items():
            p, a = function_problems(name, function_facts(body), linked[ko].get(name) == "T",
                                     wants)
            problems += [f"{group}: {x}" for x in p]
            allowed += a
        summary.append(f"{group}: {len(funcs)} functions")
    if ubsan:
        what = "UBSAN trap" if ubsan == "ubsan" else "call of UBSAN's report"
        problems += [f"no {what} in the C++ of {m}.ko" for m in UBSAN_TRAPPED
                     if m not in trapped]
        summary.append(("UBSAN traps in " if ubsan == "ubsan" else "UBSAN's report called in ")
                       + ", ".join(sorted(trapped)))
    if problems:
        raise HarnessError("C++ instrumentation:\n  " + "\n  ".join(problems))
    log(f"C++ instrumented per function ({', '.join(sorted(wants)).upper()}): " +
        ", ".join(summary))
    if allowed:
        log("  without, as allowed: " + "; ".join(allowed))


def compile_line(obj):
    """The command Kbuild recorded for an object (its .<obj>.cmd file)."""
    with open(cmd_file(obj)) as f:
        return f.readline()
