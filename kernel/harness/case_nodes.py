# The chip node of a case, as qv7042-dts picks it: the tool's own `node` command reads the
# case (.dts through cpp and dtc, .dtb, live-tree directory, overlays applied) and chooses
# the node by its rules, so those rules are written once, in the tool.
import os
import re
import subprocess

from commands import HarnessError

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEFAULT_TOOL = os.path.join(REPO, "build", "qv7042-dts")
PROPERTY = re.compile(r"\t([^\s=;]+)(?: = \[([0-9a-f ]*)\])?;")


def case_base(path):
    """The name a case's outputs take: its file's or directory's name without extension."""
    return os.path.splitext(os.path.basename(os.path.normpath(path)))[0]


def tool_path(given):
    """The qv7042-dts to ask: --tool, else $QV7042_DTS, else the build's own."""
    path = given or os.environ.get("QV7042_DTS") or DEFAULT_TOOL
    if not os.access(path, os.X_OK):
        raise HarnessError(f"no qv7042-dts at {path}: build it first (make build), "
                           "or name it with --tool")
    return path


def input_options(include_dirs, overlays, node):
    """The tool's input options, as kernel/run was given them."""
    opts = []
    for d in include_dirs:
        opts += ["-I", d]
    for o in overlays:
        opts += ["--overlay", o]
    if node:
        opts += ["--node", node]
    return opts


def chip_node(tool, path, options):
    """[(name, value bytes)] of the node the tool picks for the case, in the node's order.
    The tool's warnings (a disabled node, a fragment of an overlay) are passed on."""
    r = subprocess.run([tool, "node", path] + options, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    err = r.stderr.decode(errors="replace").strip()
    if r.returncode != 0:
        raise HarnessError(f"{path}: qv7042-dts node failed:\n{err}")
    if err:
        print(err, flush=True)
    props = []
    for line in r.stdout.decode().splitlines():
        if line.startswith("// "):
            continue
        m = PROPERTY.fullmatch(line)
        if not m:
            raise HarnessError(f"{path}: unexpected line from qv7042-dts node: {line!r}")
        props.append((m.group(1), bytes.fromhex(m.group(2) or "")))
    # Phandles would clash with the host tree's; the module reads none.
    return [(n, v) for n, v in props if n not in ("phandle", "linux,phandle")]
