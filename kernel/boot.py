# One boot of a kernel under qemu (TCG) with the test tree and initramfs; returns the
# console's lines. qemu exits 0 on a panic too, so the console is all that is judged.
import os
import subprocess
import time

from commands import HarnessError, log

QEMU_MACHINE = ["-machine", "virt", "-cpu", "max,pauth-impdef=on", "-smp", "2",
                "-nic", "none", "-nographic", "-no-reboot"]
# The kernel's own checks for every kernel: slub_debug's sanity checks, red zones,
# poisoning and allocation tracking, page poisoning, and no zeroing of every
# allocation (Debian's default), which would hide a missing __GFP_ZERO.
CMDLINE_PLAIN = "console=ttyAMA0 panic=-1 loglevel=5 log_buf_len=8M"
CMDLINE = CMDLINE_PLAIN + " init_on_alloc=0 page_poison=1"
SLUB_DEBUG = "FZPU"
# With failslab, the A flag on the two kmalloc caches of a parse: the guest limits
# failslab to the caches so marked.
SLUB_DEBUG_FAILSLAB = ";FZPUA,kmalloc-2k,kmalloc-4k"


def qemu_command(kernel):
    return ["qemu-system-aarch64"] + QEMU_MACHINE + ["-m", kernel.memory]


def boot(kernel, dtb, initrd, work, guest_env, timeout, debug=True, qemu_args=(),
         what=None):
    """guest_env: the variables the guest's /init reads, passed on the command line.
    debug=False boots the kernel with its own defaults (for timing), without the checks
    above. qemu_args are added to qemu's; what says in the log what the guest does."""
    slub = SLUB_DEBUG + (SLUB_DEBUG_FAILSLAB if "failslab" in kernel.checkers else "")
    checks = [CMDLINE, f"slub_debug={slub}"] if debug else [CMDLINE_PLAIN]
    cmdline = " ".join(checks + [kernel.cmdline] + [f"{k}={v}" for k, v in guest_env.items()])
    cmd = qemu_command(kernel) + ["-kernel", kernel.image, "-initrd", initrd, "-dtb", dtb,
                                  "-append", cmdline] + list(qemu_args)
    what = what or (f"stress: {guest_env['qv7042_stress']} parses" if "qv7042_stress" in guest_env
            else f"bench: {guest_env.get('qv7042_bench')} parses a batch")
    log(f"booting {kernel.release} under qemu ({what})")
    start = time.monotonic()
    try:
        r = subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=timeout)
        console, timed_out = r.stdout, False
    except subprocess.TimeoutExpired as e:
        console, timed_out = e.stdout or b"", True
    log(f"the guest ran for {time.monotonic() - start:.0f} s")
    with open(os.path.join(work, "console.log"), "wb") as f:
        f.write(console)
    if timed_out:
        raise HarnessError(f"time-out after {timeout} s; console in {work}/console.log")
    return console.decode("latin-1").replace("\r", "").split("\n")
