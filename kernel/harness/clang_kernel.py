# The clang-built kernels, which the harness builds itself from Debian's linux-source-6.1
# with Debian's clang-16, lld-16 and llvm-16: allnoconfig plus the fragments in
# kernel/configs/, every option checked against the .config, the patches of kernel/patches/
# applied once to the unpacked source, cached per source version and hash of fragments and
# patches (the source unpacked once, shared by both).
import dataclasses
import fcntl
import hashlib
import os
import re
import shutil
import subprocess
import time

from commands import HarnessError, jobs, log, run
from debian_kernel import download, ensure_arm64_archive
from kernel_record import Kernel

KERNEL = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REPO = os.path.dirname(KERNEL)
PATCHES = os.path.join(KERNEL, "patches")
LLVM = "-16"
MAKE_VARS = ["ARCH=arm64", f"LLVM={LLVM}"]
PACKAGES = ["linux-source-6.1", f"clang{LLVM}", f"lld{LLVM}", f"llvm{LLVM}", "flex", "bison",
            "bc", "libelf-dev", "libssl-dev", "openssl", "cpio", "kmod", "xz-utils", "patch"]
SOURCE_TARBALL = "/usr/src/linux-source-6.1.tar.xz"
# What a GKI kernel's boot log must show, that it runs as configured: (what, pattern).
GKI_BOOT_LOG = (("MTE detected", r"CPU features: detected: Memory Tagging Extension"),
                ("allocations and frees zeroed", r"mem auto-init: .*heap alloc:on, heap free:on"),
                ("KFENCE initialised", r"kfence: initialized - using \d+ bytes for \d+ objects"),
                ("KASLR", r"KASLR enabled"))


@dataclasses.dataclass(frozen=True)
class Build:
    fragments: list              # in kernel/configs, in order: a later line wins
    checkers: frozenset          # see kernel_record.Kernel
    instrumentation: frozenset   # what the C++ must carry
    cmdline: str = ""            # added to the boot command line, with its reason below
    device_boot: bool = False
    machine: str = "virt"
    boot_log: tuple = ()
    signed_modules: bool = False
    panic_on_oops: bool = False
    memory: str = "512M"


KERNELS = {
    # The debug kernel: KASAN (with red zones around locals), UBSAN's array-bounds check
    # reported, kmemleak, failslab, KUnit, kCFI, SCS, BTI/PAC. Several KASAN reports a
    # boot: the planted faults come after the clean checks.
    "clang": Build(["common.config", "clang.config"],
                   frozenset({"kasan", "kasan-stack", "ubsan-report", "kmemleak", "failslab",
                              "kunit", "cfi"}),
                   frozenset({"bti", "scs", "pac", "kasan", "kasan-stack", "ubsan-report"}),
                   cmdline="kasan_multi_shot",
                   memory="1G"),
    # The kernel an Android 14 device on 6.1 runs, booted as such a device boots: MTE in
    # the machine, the config's defaults, and
    # - kunit.enable=1: KUnit is built in but off by default, as in the GKI;
    # - kasan=off: qemu 7.2's MTE tag storage is faulty, and every boot with KASAN on MTE
    #   dies early (kernel/run --kasan-hw-tags boots with it on).
    "gki": Build(["common.config", "gki.config"],
                 frozenset({"kunit", "cfi", "ubsan", "failslab", "modsig"}),
                 frozenset({"scs", "pac", "ubsan"}), cmdline="kunit.enable=1 kasan=off",
                 device_boot=True, machine="virt,mte=on", boot_log=GKI_BOOT_LOG,
                 signed_modules=True, panic_on_oops=True),
}
# The fragment lines each checker needs (the last line for each option, as Kconfig takes
# it): a checker whose options a fragment lost would otherwise check nothing, or fail
# far from the cause.
CHECKER_OPTIONS = {
    "kasan": ["CONFIG_KASAN=y", "CONFIG_KASAN_GENERIC=y"],
    "kasan-stack": ["CONFIG_KASAN_STACK=y"],
    "ubsan": ["CONFIG_UBSAN=y", "CONFIG_UBSAN_BOUNDS=y", "CONFIG_UBSAN_LOCAL_BOUNDS=y",
              "CONFIG_UBSAN_TRAP=y"],
    "ubsan-report": ["CONFIG_UBSAN=y", "CONFIG_UBSAN_BOUNDS=y",
                     "# CONFIG_UBSAN_TRAP is not set"],
    "kmemleak": ["CONFIG_DEBUG_KMEMLEAK=y"],
    "failslab": ["CONFIG_FAULT_INJECTION=y", "CONFIG_FAILSLAB=y",
                 "CONFIG_FAULT_INJECTION_DEBUG_FS=y"],
    "kunit": ["CONFIG_KUNIT=y"],
    "cfi": ["CONFIG_CFI_CLANG=y"],
    "modsig": ["CONFIG_MODULE_SIG_FORCE=y"],
}
# The checked boot's parameters of a kernel's own options (CONFIG_PAGE_POISONING).
DEBUG_CMDLINE = {"clang": "page_poison=1"}
# Under KASAN a parse costs about twice as much: fewer stress parses there, each case
# still parsed in turn many times over (the other kernels keep 10,000).
STRESS = {"clang": 2000}
# kernel/run --kasan-hw-tags: the gki kernel with KASAN on MTE tags, synchronous faults and
# no stack traces (the GKI's own command line has kasan.stacktrace=off). KFENCE is then off
# ("kfence: disabled as KASAN HW tags are enabled").
KASAN_HW_TAGS_CMDLINE = "kunit.enable=1 kasan=on kasan.mode=sync kasan.stacktrace=off"
KASAN_HW_TAGS_BOOT_LOG = tuple(row for row in GKI_BOOT_LOG if row[0] != "KFENCE initialised") + (
    ("KASAN on MTE tags", r"KernelAddressSanitizer initialized \(hw-tags"),)
# What the build leaves that the M= builds and the boot do not need.
PRUNE_TOP = ["vmlinux", "vmlinux.o", "vmlinux.a", ".tmp_vmlinux.kallsyms1",
             ".tmp_vmlinux.kallsyms2", "arch/arm64/boot/Image"]


def fragment(name):
    text = ""
    for part in KERNELS[name].fragments:
        with open(os.path.join(KERNEL, "configs", part)) as f:
            text += f.read()
    return text


def fragment_options(frag):
    """{option: its line} of the fragments: a line setting an option, or "# CONFIG_X is not
    set"; a later line for an option replaces an earlier one, as in Kconfig."""
    options = {}
    for line in frag.split("\n"):
        m = re.match(r"(CONFIG_\w+)=", line) or re.match(r"# (CONFIG_\w+) is not set$", line)
        if m:
            options[m.group(1)] = line
    return options


def config_losses(frag, config):
    """Kconfig drops an option whose dependencies are unmet without a word: each option's
    last line in the fragments must be what the .config (its text) has for it."""
    values = {m.group(1): line for line in config.split("\n")
              for m in [re.match(r"(CONFIG_\w+)=", line)] if m}
    missing = []
    for option, line in fragment_options(frag).items():
        has = values.get(option)
        if line.startswith("#") and has or not line.startswith("#") and has != line:
            missing.append(f"{line} (the .config has {has or 'nothing'})")
    return missing


def checker_losses(frag, checkers):
    """The lines each checker needs that the fragments (their last line for the option)
    do not have: "checker: line"."""
    options = fragment_options(frag)
    return [f"{c}: {line}" for c in sorted(checkers) for line in CHECKER_OPTIONS[c]
            if options.get(re.match(r"(?:# )?(CONFIG_\w+)", line).group(1)) != line]


def check_config(frag, config_path):
    with open(config_path) as f:
        missing = config_losses(frag, f.read())
    if missing:
        raise HarnessError("the kernel config lost fragment lines:\n  " + "\n  ".join(missing))


def patches():
    """The patches of kernel/patches, in name order: [(name, text)]."""
    return [(name, open(os.path.join(PATCHES, name)).read())
            for name in sorted(os.listdir(PATCHES)) if name.endswith(".patch")]


def apply_patches(src):
    """Each patch once: a patch that applies in reverse is already in the tree."""
    for name, _ in patches():
        path = os.path.join(PATCHES, name)
        applied = run_status(["patch", "-p1", "-R", "--dry-run", "-s", "-f", "-d", src, "-i", path])
        if not applied:
            log(f"patching the source: {name}")
            run(["patch", "-p1", "-N", "-s", "-d", src, "-i", path])


def run_status(cmd):
    return subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def unpack_source(cache, version):
    """The whole source, patched, for a kernel build. Unpacked over what a pruned tree kept,
    so that M= builds for a kernel built earlier go on working meanwhile."""
    src = os.path.join(cache, f"linux-source-{version}")
    stamp = os.path.join(src, "complete")
    if not os.path.exists(stamp):
        log(f"unpacking {SOURCE_TARBALL} into {src}")
        os.makedirs(src, exist_ok=True)
        # The files a pruned tree kept are the tarball's own: left as they are, they
        # never go missing under an M= build reading them.
        run(["tar", "-xJf", SOURCE_TARBALL, "-C", src, "--strip-components=1",
             "--skip-old-files"])
        open(stamp, "w").close()
    apply_patches(src)
    return src


# What an M= build reads of the source tree besides the build tree (the headers, the
# build scripts, the arch's Makefile and headers, every Makefile and Kconfig): like a
# headers package. The rest goes once a kernel is built; the next build unpacks again.
KEEP_DIRS = ("include/", "scripts/", "arch/arm64/")
KEEP_NAMES = ("Makefile", "Kbuild", "Kconfig")


def prune_source(src):
    os.remove(os.path.join(src, "complete"))
    for d, _, files in os.walk(src):
        rel = os.path.relpath(d, src) + "/"
        if rel == "./" or rel.startswith(KEEP_DIRS):
            continue
        for f in files:
            if not f.startswith(KEEP_NAMES):
                os.remove(os.path.join(d, f))


def build(name, src, root, frag):
    out = os.path.join(root, "build")
    os.makedirs(out)
    frag_path = os.path.join(root, "fragment.config")
    with open(frag_path, "w") as f:
        f.write(frag)
    make = ["make", "-C", src, f"O={out}"] + MAKE_VARS
    run(make + [f"KCONFIG_ALLCONFIG={frag_path}", "allnoconfig"])
    check_config(frag, os.path.join(out, ".config"))
    log(f"building the {name} kernel in {out} (-j{jobs()})")
    start = time.monotonic()
    run(make + [f"-j{jobs()}", "Image", "modules"])
    log(f"built the {name} kernel in {time.monotonic() - start:.0f} s")
    shutil.copy(os.path.join(out, "arch", "arm64", "boot", "Image"), os.path.join(root, "Image"))
    for rel in PRUNE_TOP:
        path = os.path.join(out, rel)
        if os.path.exists(path):
            os.remove(path)
    for top in os.listdir(out):
        if top in ("scripts", "tools") or not os.path.isdir(os.path.join(out, top)):
            continue
        for d, _, files in os.walk(os.path.join(out, top)):
            for f in files:
                if f.endswith(".o"):
                    os.remove(os.path.join(d, f))


def busybox(root):
    debs = os.path.join(root, "debs")
    ensure_arm64_archive()
    download(["busybox-static:arm64"], debs)
    tree = os.path.join(root, "busybox-tree")
    for deb in os.listdir(debs):
        run(["dpkg-deb", "-x", os.path.join(debs, deb), tree])
    shutil.move(os.path.join(tree, "bin", "busybox"), os.path.join(root, "busybox"))
    shutil.rmtree(tree)
    shutil.rmtree(debs)


def clang_kernel(name, cache, kasan_hw_tags=False):
    run([os.path.join(REPO, "scripts", "install-deps")] + PACKAGES)
    version = run(["dpkg-query", "-W", "-f=${Version}", "linux-source-6.1"]).strip()
    frag = fragment(name)
    lost = checker_losses(frag, KERNELS[name].checkers)
    if lost:
        raise HarnessError(f"the {name} kernel's fragments lack what its checkers need:\n  "
                           + "\n  ".join(lost))
    key = hashlib.sha256("\n".join([LLVM, frag] + [f"{n}\n{t}" for n, t in patches()])
                         .encode()).hexdigest()[:12]
    root = os.path.join(cache, f"{name}-{version}-{key}")
    b = KERNELS[name]
    cmdline, boot_log = b.cmdline, b.boot_log
    if kasan_hw_tags:
        if "CONFIG_KASAN_HW_TAGS" not in fragment_options(frag):
            raise HarnessError(f"--kasan-hw-tags: the {name} kernel has no KASAN on MTE tags")
        cmdline, boot_log = KASAN_HW_TAGS_CMDLINE, KASAN_HW_TAGS_BOOT_LOG
    kernel = Kernel(name=name, release=f"{name} {version} ({key})",
                    image=os.path.join(root, "Image"), build_dir=os.path.join(root, "build"),
                    make_vars=MAKE_VARS, busybox=os.path.join(root, "busybox"),
                    nm=f"llvm-nm{LLVM}", objdump=f"llvm-objdump{LLVM}", memory=b.memory,
                    cmdline=cmdline, debug_cmdline=DEBUG_CMDLINE.get(name, ""),
                    checkers=b.checkers, instrumentation=b.instrumentation,
                    device_boot=b.device_boot, machine=b.machine, boot_log=boot_log,
                    signed_modules=b.signed_modules, panic_on_oops=b.panic_on_oops,
                    **({"stress": STRESS[name]} if name in STRESS else {}))
    stamp = os.path.join(root, "complete")
    if os.path.exists(stamp):
        return kernel
    os.makedirs(cache, exist_ok=True)
    # One build at a time per cache, whoever else runs the harness.
    with open(os.path.join(cache, "clang.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(stamp):
            src = unpack_source(cache, version)
            shutil.rmtree(root, ignore_errors=True)
            build(name, src, root, frag)
            prune_source(src)
            busybox(root)
            open(stamp, "w").close()
    return kernel
