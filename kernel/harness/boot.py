# One boot of a kernel under qemu (TCG) with the test tree and initramfs; returns the
# console's lines. qemu exits 0 on a panic too, so the console is all that is judged.
import os
import subprocess
import time

from commands import HarnessError, log

QEMU_MACHINE = ["-cpu", "max,pauth-impdef=on", "-smp", "2", "-nic", "none", "-nographic",
                "-no-reboot"]
# The kernel's own checks for every kernel: slub_debug's sanity checks, red zones,
# poisoning and allocation tracking, and no zeroing of every allocation (Debian's
# default), which would hide a missing __GFP_ZERO. Page poisoning, where the kernel
# has it, is in the kernel's own command line (one it lacks would not know it).
CMDLINE_PLAIN = "console=ttyAMA0 panic=-1 loglevel=5 log_buf_len=8M"
CMDLINE = CMDLINE_PLAIN + " init_on_alloc=0"
SLUB_DEBUG = "FZPU"
# A kernel booted as a device boots it (Kernel.device_boot) keeps its config's defaults
# (init_on_alloc and init_on_free among them) and gets only what the harness needs:
DEVICE_CMDLINE = " ".join([
    "console=ttyAMA0",  # the guest's report
    "panic=-1",         # a panic ends qemu at once, not at the harness's time-out
    "loglevel=5",       # the modules' info lines in the log buffer only, not on the slow console
    "log_buf_len=8M",   # every case's lines and the boot's still in the log when read
    # slub's allocation tracking (alloc_traces), for the live-object count, which reads
    # every kmalloc cache a parse may allocate from
    "slub_debug=U",
])


def qemu_command(kernel):
    return ["qemu-system-aarch64", "-machine", kernel.machine] + QEMU_MACHINE + \
        ["-m", kernel.memory]


def boot(kernel, dtb, initrd, work, guest_env, timeout, debug=True, qemu_args=(),
         what=None):
    """guest_env: the variables the guest's /init reads, passed on the command line.
    debug=False boots the kernel with its own defaults (for timing), without the checks
    above. qemu_args are added to qemu's; what says in the log what the guest does."""
    checks = [DEVICE_CMDLINE, kernel.debug_cmdline] if kernel.device_boot and debug else \
        [CMDLINE, f"slub_debug={SLUB_DEBUG}", kernel.debug_cmdline] if debug else [CMDLINE_PLAIN]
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
