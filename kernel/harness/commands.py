# What every part of the harness shares: its error, its log line, and running a command
# (an argument list, never a shell line) with its output kept for the error.
import os
import subprocess


class HarnessError(Exception):
    pass


def log(msg):
    print(f"kernel/run: {msg}", flush=True)


def run(cmd, **kw):
    """Runs a command; raises with the end of its output when it fails."""
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **kw)
    if r.returncode != 0:
        out = r.stdout.decode(errors="replace")[-4000:]
        raise HarnessError(f"{' '.join(cmd[:3])}... failed ({r.returncode}):\n{out}")
    return r.stdout.decode(errors="replace")


def as_root(cmd):
    return cmd if os.geteuid() == 0 else ["sudo"] + cmd


def jobs():
    """Parallel jobs for make: QV7042_JOBS, else the CPUs this process may run on."""
    return int(os.environ.get("QV7042_JOBS") or len(os.sched_getaffinity(0)))
