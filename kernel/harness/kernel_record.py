# What the rest of the harness needs to know of a kernel to build modules for it and boot it.
from dataclasses import dataclass, field


@dataclass
class Kernel:
    name: str            # debian, clang or gki
    release: str         # for the log: Debian's ABI or the source version and config
    image: str           # what qemu boots
    build_dir: str       # make -C here M=... builds the modules
    make_vars: list      # ARCH and the toolchain, as make arguments
    busybox: str         # the arm64 busybox of the initramfs
    nm: str
    objdump: str = ""    # disassembles the C++ objects (clang kernels)
    memory: str = "512M"
    cmdline: str = ""    # added to the boot command line
    debug_cmdline: str = ""  # added to it when the checks are on (not for the bench)
    stress: int = 10000  # full parses of the stress loop, unless --stress says
    # Parses of each thread of the concurrent parses, at least (whole rounds of the cases).
    thread_parses: int = 100
    # The kernel's checkers the run exercises: kasan, kasan-stack (red zones around
    # locals), kmemleak, failslab, kunit, cfi, ubsan (bounds traps), ubsan-report (the
    # array-bounds check, reported), modsig (only signed modules load).
    checkers: frozenset = field(default_factory=frozenset)
    # What its C++ objects must carry: bti, scs, pac, kasan, kasan-stack, ubsan,
    # ubsan-report.
    instrumentation: frozenset = field(default_factory=frozenset)
    # Booted with the config's defaults and only what the harness needs (boot.py),
    # rather than with the harness's own debug options.
    device_boot: bool = False
    machine: str = "virt"  # qemu's -machine
    boot_log: tuple = ()   # (what, pattern): each must match a record of the boot log
    signed_modules: bool = False  # the harness signs the modules with the build's key
    panic_on_oops: bool = False   # an oops panics (until the planted faults)
