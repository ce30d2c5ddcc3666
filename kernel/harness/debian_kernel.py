# Debian's arm64 Linux 6.1: the headers, the kbuild tools, the unsigned image and busybox,
# downloaded from the archive once per kernel ABI into the cache and unpacked there.
import os
import re
import shutil
import subprocess

from commands import HarnessError, as_root, log, run
from kernel_record import Kernel


def candidate(package):
    out = run(["apt-cache", "policy", package])
    m = re.search(r"Candidate:\s*(\S+)", out)
    return m.group(1) if m and m.group(1) != "(none)" else None


def ensure_arm64_archive():
    archs = run(["dpkg", "--print-foreign-architectures"]).split()
    if "arm64" not in archs:
        log("adding the arm64 architecture to apt")
        run(as_root(["dpkg", "--add-architecture", "arm64"]))
    if "arm64" not in archs or candidate("linux-headers-arm64:arm64") is None:
        run(as_root(["apt-get", "update", "-qq"]))
    if candidate("linux-headers-arm64:arm64") is None:
        raise HarnessError("the archive offers no linux-headers-arm64:arm64")


def kernel_abi():
    """The current ABI from the archive: (release such as 6.1.0-N-arm64, package version)."""
    version = candidate("linux-headers-arm64:arm64")
    out = run(["apt-cache", "show", f"linux-headers-arm64:arm64={version}"])
    m = re.search(r"^Depends:.*?linux-headers-(6\.1\.\d+-\d+-arm64)\b", out, re.M)
    if not m:
        raise HarnessError(f"no linux-headers-6.1.* dependency in linux-headers-arm64 {version}")
    return m.group(1), version


def download(packages, debs):
    """apt-get download of the packages into debs, in one call (much faster than one a
    package)."""
    os.makedirs(debs, exist_ok=True)
    os.chmod(debs, 0o777)  # apt's download user writes here
    run(["apt-get", "download", "-q"] + packages, cwd=debs)


def kernel_root(cache, retried=False):
    """Downloads and unpacks headers, kbuild tools, image and busybox once per ABI."""
    ensure_arm64_archive()
    release, version = kernel_abi()
    root = os.path.join(cache, f"{release}_{version}")
    stamp = os.path.join(root, "complete")
    if os.path.exists(stamp):
        return root, release
    log(f"downloading Debian's {release} ({version}) packages into {root}")
    shutil.rmtree(root, ignore_errors=True)
    debs = os.path.join(root, "debs")
    tree = os.path.join(root, "tree")
    os.makedirs(tree)
    common = release.rsplit("-", 1)[0] + "-common"
    try:
        download([f"linux-headers-{release}:arm64={version}",
                  f"linux-headers-{common}={version}", f"linux-kbuild-6.1={version}",
                  f"linux-image-{release}-unsigned:arm64={version}", "busybox-static:arm64"],
                 debs)
    except HarnessError:
        if retried:
            raise
        # Package lists older than the archive name files it no longer has.
        run(as_root(["apt-get", "update", "-qq"]))
        return kernel_root(cache, retried=True)
    for deb in sorted(os.listdir(debs)):
        path = os.path.join(debs, deb)
        if deb.startswith("linux-image-"):
            # Only the kernel image is needed, not its modules.
            tar = subprocess.Popen(["dpkg-deb", "--fsys-tarfile", path], stdout=subprocess.PIPE)
            run(["tar", "-x", "-C", tree, "./boot"], stdin=tar.stdout)
            tar.wait()
        else:
            run(["dpkg-deb", "-x", path, tree])
        os.remove(path)
    # The headers' top Makefile includes the common tree by absolute path.
    makefile = os.path.join(tree, "usr", "src", f"linux-headers-{release}", "Makefile")
    with open(makefile) as f:
        text = f.read()
    with open(makefile, "w") as f:
        f.write(text.replace("include /usr/src/", f"include {tree}/usr/src/"))
    open(stamp, "w").close()
    return root, release


def debian_kernel(cache):
    root, release = kernel_root(cache)
    tree = os.path.join(root, "tree")
    return Kernel(name="debian", release=release,
                  image=os.path.join(tree, "boot", f"vmlinuz-{release}"),
                  build_dir=os.path.join(tree, "usr", "src", f"linux-headers-{release}"),
                  make_vars=["ARCH=arm64", "CROSS_COMPILE=aarch64-linux-gnu-"],
                  busybox=os.path.join(tree, "bin", "busybox"), nm="aarch64-linux-gnu-nm",
                  debug_cmdline="page_poison=1")
