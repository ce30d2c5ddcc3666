# One boot of a kernel under qemu (TCG) with the test tree and initramfs; returns the
# console's lines. qemu exits 0 on a panic too, so the console is all that is judged.
import os
import re
import signal
import subprocess
import threading
import time

from commands import HarnessError, log
from protocol import PREFIX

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


# A fatal report: the run ends with it at once, whether or not the guest would go on (a
# task that oopsed in a write never returns from it; KUnit waits minutes for a row whose
# thread oopsed). Watched for until the guest plants its faults on purpose.
FATAL = re.compile(r"CFI failure|BUG:|Oops|Kernel panic|BRK handler")
PLANTING = f"{PREFIX['say']} planted"
# After a fatal line the console is read on for the report that follows it (its trace,
# the lines of other checkers), then qemu is stopped.
FATAL_GRACE = 5
# Other checkers' lines kept with a fatal one, as the run's failure shows them: the
# console's, and the guest's echoes of the kernel log (@D PHASE LINE) as the line itself.
REPORTED = re.compile(r"BUG|WARNING:|Oops|Kernel panic|Internal error|CFI failure|UBSAN:|KASAN|"
                      r"Unable to handle|pc : ")
ECHO = re.compile(r"^%s \S+ " % re.escape(PREFIX["dmesg"]))
REPORTED_MAX = 20


class Console:
    """qemu's console, read line by line as it comes, written to console.log as it comes;
    notes the first fatal line before the guest plants its faults."""

    def __init__(self, stream, path):
        self.lines, self.fatal, self.fatal_at, self.planting = [], None, None, False
        self.fatal_seen = threading.Event()
        self._stream, self._out = stream, open(path, "wb")
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    def _read(self):
        for raw in iter(self._stream.readline, b""):
            self._out.write(raw)
            self._out.flush()
            line = raw.decode("latin-1").replace("\r", "").rstrip("\n")
            self.lines.append(line)
            if line == PLANTING:
                self.planting = True
            elif not self.planting and self.fatal is None and FATAL.search(line):
                self.fatal, self.fatal_at = line, time.monotonic()
                self.fatal_seen.set()

    def close(self):
        self._thread.join()
        self._stream.close()
        self._out.close()

    def fatal_report(self):
        """The failure for a fatal line: that line first, then the other checkers' lines
        of the console up to the stop."""
        seen, others = {ECHO.sub("", self.fatal).strip()}, []
        for line in self.lines:
            if line.startswith("@"):
                if not ECHO.match(line):
                    continue  # the guest's other lines: its report, not the kernel's
                line = ECHO.sub("", line)
            line = line.strip()
            if REPORTED.search(line) and line not in seen and len(others) < REPORTED_MAX:
                seen.add(line)
                others.append(line)
        return "\n".join([f"the console showed a fatal report, so the run stopped: "
                          f"{self.fatal.strip()}"] + [f"console: {l}" for l in others])


def run_qemu(cmd, work, timeout, grace=FATAL_GRACE):
    """qemu's console lines; a HarnessError at the time-out, or grace seconds after a
    fatal line of the console (qemu is stopped then, whatever the guest does)."""
    start = time.monotonic()
    # A session of its own, so that stopping it stops all it started.
    proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, start_new_session=True)
    console = Console(proc.stdout, os.path.join(work, "console.log"))
    deadline, timed_out = start + timeout, False
    try:
        while proc.poll() is None:
            if console.fatal_seen.is_set():
                deadline = min(deadline, console.fatal_at + grace)
            if time.monotonic() >= deadline:
                timed_out = console.fatal is None
                break
            console.fatal_seen.wait(0.2)
            time.sleep(0.05)
    finally:
        if proc.poll() is None:
            os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
        console.close()
    log(f"the guest ran for {time.monotonic() - start:.0f} s")
    if console.fatal is not None:
        raise HarnessError(console.fatal_report() + f"\nconsole in {work}/console.log")
    if timed_out:
        raise HarnessError(f"time-out after {timeout} s; console in {work}/console.log")
    return console.lines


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
    return run_qemu(cmd, work, timeout)
