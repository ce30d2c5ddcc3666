# The two clang-built kernels, which the harness builds itself from Debian's linux-source-6.1
# with Debian's clang-16, lld-16 and llvm-16: allnoconfig plus the fragments in
# kernel/configs/, every fragment line checked against the .config, cached per source
# version and fragment hash (the source unpacked once, shared by both).
import fcntl
import hashlib
import os
import re
import shutil
import time

from commands import HarnessError, jobs, log, run
from debian_kernel import download, ensure_arm64_archive
from kernel_record import Kernel

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
LLVM = "-16"
MAKE_VARS = ["ARCH=arm64", f"LLVM={LLVM}"]
PACKAGES = ["linux-source-6.1", f"clang{LLVM}", f"lld{LLVM}", f"llvm{LLVM}", "flex", "bison",
            "bc", "libelf-dev", "libssl-dev", "cpio", "kmod", "xz-utils"]
SOURCE_TARBALL = "/usr/src/linux-source-6.1.tar.xz"
# name: (fragments in kernel/configs, the checkers it has, extra boot arguments).
KERNELS = {
    "clang": (["common.config", "clang.config"],
              frozenset({"kasan", "kmemleak", "failslab", "kunit", "cfi"}), "kasan_multi_shot"),
    "clang-lto": (["common.config", "clang-lto.config"], frozenset({"cfi"}), ""),
}
# The checked boot's parameters of a kernel's own options (CONFIG_PAGE_POISONING).
DEBUG_CMDLINE = {"clang": "page_poison=1"}
# Under KASAN a parse costs about twice as much: fewer stress parses there, each case
# still parsed in turn many times over (the other kernels keep 10,000).
STRESS = {"clang": 2000}
# What the build leaves that the M= builds and the boot do not need.
PRUNE_TOP = ["vmlinux", "vmlinux.o", "vmlinux.a", ".tmp_vmlinux.kallsyms1",
             ".tmp_vmlinux.kallsyms2", "arch/arm64/boot/Image"]


def fragment(name):
    text = ""
    for part in KERNELS[name][0]:
        with open(os.path.join(HERE, "configs", part)) as f:
            text += f.read()
    return text


def check_config(frag, config_path):
    """Kconfig drops an option whose dependencies are unmet without a word: every
    line of the fragment must be in the resulting .config."""
    with open(config_path) as f:
        config = f.read().split("\n")
    values = {m.group(1): line for line in config
              for m in [re.match(r"(CONFIG_\w+)=", line)] if m}
    missing = []
    for line in frag.split("\n"):
        set_to = re.match(r"(CONFIG_\w+)=", line)
        unset = re.match(r"# (CONFIG_\w+) is not set$", line)
        if set_to and line not in config:
            missing.append(f"{line} (the .config has {values.get(set_to.group(1), 'nothing')})")
        elif unset and unset.group(1) in values:
            missing.append(f"{line} (the .config has {values[unset.group(1)]})")
    if missing:
        raise HarnessError("the kernel config lost fragment lines:\n  " + "\n  ".join(missing))


def unpack_source(cache, version):
    """The whole source, for a kernel build. Unpacked over what a pruned tree kept, so
    that M= builds for a kernel built earlier go on working meanwhile."""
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


def clang_kernel(name, cache):
    run([os.path.join(REPO, "scripts", "install-deps")] + PACKAGES)
    version = run(["dpkg-query", "-W", "-f=${Version}", "linux-source-6.1"]).strip()
    frag = fragment(name)
    key = hashlib.sha256((LLVM + "\n" + frag).encode()).hexdigest()[:12]
    root = os.path.join(cache, f"{name}-{version}-{key}")
    checkers, cmdline = KERNELS[name][1:]
    kernel = Kernel(name=name, release=f"{name} {version} ({key})",
                    image=os.path.join(root, "Image"), build_dir=os.path.join(root, "build"),
                    make_vars=MAKE_VARS, busybox=os.path.join(root, "busybox"),
                    nm=f"llvm-nm{LLVM}", objdump=f"llvm-objdump{LLVM}",
                    memory="1G" if "kasan" in checkers else "512M", cmdline=cmdline,
                    debug_cmdline=DEBUG_CMDLINE.get(name, ""), checkers=checkers,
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
