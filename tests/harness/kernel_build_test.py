#!/usr/bin/env python3
# The kernel harness's own logic that needs no kernel: the check of the config fragments
# against a .config (a later fragment's line wins), and the reading of a module's appended
# signature. Run by ctest as harness.kernel_build.
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "kernel", "harness"))

from clang_kernel import KERNELS, checker_losses, config_losses, fragment, \
    fragment_options  # noqa: E402
from module_signing import MARKER, split_signature, verify  # noqa: E402

# (name, fragments in order, the .config's lines, the fragment lines reported lost)
CONFIG_CASES = [
    ("kept", ["CONFIG_A=y", "# CONFIG_B is not set"], ["CONFIG_A=y", "# CONFIG_B is not set"],
     []),
    ("dropped", ["CONFIG_A=y"], ["# CONFIG_A is not set"], ["CONFIG_A=y"]),
    ("absent", ["CONFIG_A=y"], [], ["CONFIG_A=y"]),
    ("other value", ["CONFIG_N=500"], ["CONFIG_N=100"], ["CONFIG_N=500"]),
    ("module, not built in", ["CONFIG_A=y"], ["CONFIG_A=m"], ["CONFIG_A=y"]),
    ("string", ['CONFIG_S="x y"'], ['CONFIG_S="x y"'], []),
    ("unset but set", ["# CONFIG_A is not set"], ["CONFIG_A=y"], ["# CONFIG_A is not set"]),
    # A later fragment turns off what an earlier one turned on: the later line is the
    # one that must hold, the earlier one is not reported.
    ("later unset wins", ["CONFIG_BTI=y", "# CONFIG_BTI is not set"],
     ["# CONFIG_BTI is not set"], []),
    ("later set wins", ["# CONFIG_A is not set", "CONFIG_A=y"], ["CONFIG_A=y"], []),
    ("later value wins", ["CONFIG_N=100", "CONFIG_N=500"], ["CONFIG_N=500"], []),
    # ... and it is still checked: the .config kept the earlier one.
    ("later unset lost", ["CONFIG_BTI=y", "# CONFIG_BTI is not set"], ["CONFIG_BTI=y"],
     ["# CONFIG_BTI is not set"]),
    ("later value lost", ["CONFIG_N=100", "CONFIG_N=500"], ["CONFIG_N=100"], ["CONFIG_N=500"]),
    ("comments ignored", ["# a comment about CONFIG_A", "CONFIG_A=y"], ["CONFIG_A=y"], []),
]


class ConfigCheck(unittest.TestCase):
    def test_cases(self):
        for name, frags, config, lost in CONFIG_CASES:
            with self.subTest(name):
                frag = "".join(line + "\n" for line in frags)
                got = [m.split(" (the .config")[0]
                       for m in config_losses(frag, "\n".join(config) + "\n")]
                self.assertEqual(got, lost)

    def test_last_line_per_option(self):
        opts = fragment_options("CONFIG_A=y\nCONFIG_B=y\n# CONFIG_A is not set\n")
        self.assertEqual(opts, {"CONFIG_A": "# CONFIG_A is not set", "CONFIG_B": "CONFIG_B=y"})


# (name, fragment lines, checkers, the lines reported missing)
CHECKER_CASES = [
    ("all there", ["CONFIG_UBSAN=y", "CONFIG_UBSAN_BOUNDS=y", "# CONFIG_UBSAN_TRAP is not set"],
     {"ubsan-report"}, []),
    ("one missing", ["CONFIG_UBSAN=y", "# CONFIG_UBSAN_TRAP is not set"], {"ubsan-report"},
     ["ubsan-report: CONFIG_UBSAN_BOUNDS=y"]),
    ("set where it must not be", ["CONFIG_UBSAN=y", "CONFIG_UBSAN_BOUNDS=y", "CONFIG_UBSAN_TRAP=y"],
     {"ubsan-report"}, ["ubsan-report: # CONFIG_UBSAN_TRAP is not set"]),
    ("turned off by a later line", ["CONFIG_KASAN_STACK=y", "# CONFIG_KASAN_STACK is not set"],
     {"kasan-stack"}, ["kasan-stack: CONFIG_KASAN_STACK=y"]),
    ("an option absent counts as lost", [], {"ubsan-report"},
     ["ubsan-report: CONFIG_UBSAN=y", "ubsan-report: CONFIG_UBSAN_BOUNDS=y",
      "ubsan-report: # CONFIG_UBSAN_TRAP is not set"]),
]


class CheckerOptions(unittest.TestCase):
    def test_cases(self):
        for name, frags, checkers, lost in CHECKER_CASES:
            with self.subTest(name):
                frag = "".join(line + "\n" for line in frags)
                self.assertEqual(checker_losses(frag, checkers), lost)

    def test_each_kernels_fragments(self):
        for name, build in KERNELS.items():
            with self.subTest(name):
                self.assertEqual(checker_losses(fragment(name), build.checkers), [])


def signed(content, sig, id_type=2, signer_len=0, key_id_len=0, sig_len=None):
    info = struct.pack(">BBBBB3xI", 0, 0, id_type, signer_len, key_id_len,
                       len(sig) if sig_len is None else sig_len)
    return content + sig + info + MARKER


# (name, module bytes, (content, signature) expected, or None for "not signed")
SIGNATURE_CASES = [
    ("signed", signed(b"\x7fELF module", b"PKCS7"), (b"\x7fELF module", b"PKCS7")),
    ("unsigned", b"\x7fELF module", None),
    ("marker only", b"\x7fELF module" + MARKER, None),
    ("not PKCS#7", signed(b"\x7fELF", b"SIG", id_type=1), None),
    ("signer name given", signed(b"\x7fELF", b"SIG", signer_len=3), None),
    ("signature longer than the module", signed(b"E", b"SIG", sig_len=1000), None),
    ("empty content", signed(b"", b"SIG"), (b"", b"SIG")),
]


class Signature(unittest.TestCase):
    def test_cases(self):
        for name, data, want in SIGNATURE_CASES:
            with self.subTest(name):
                self.assertEqual(split_signature(data), want)


def openssl(*args):
    subprocess.run(["openssl"] + list(args), check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


class Verify(unittest.TestCase):
    """verify() against real signatures: made by openssl as scripts/sign-file makes them
    (PKCS#7 in DER, detached, SHA-256, no attributes, no certificate inside)."""

    def setUp(self):
        self.dir = tempfile.mkdtemp()
        for name in ("key", "other"):
            openssl("req", "-new", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                    "-subj", f"/CN={name}", "-keyout", self.path(f"{name}.pem"),
                    "-out", self.path(f"{name}.crt"))

    def tearDown(self):
        shutil.rmtree(self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def module(self, content, key="key"):
        with open(self.path("content"), "wb") as f:
            f.write(content)
        openssl("cms", "-sign", "-binary", "-noattr", "-nocerts", "-md", "sha256",
                "-outform", "DER", "-in", self.path("content"), "-signer",
                self.path(f"{key}.crt"), "-inkey", self.path(f"{key}.pem"),
                "-out", self.path("sig"))
        with open(self.path("sig"), "rb") as f:
            return signed(content, f.read())

    def check(self, data, cert="key"):
        ko = self.path("m.ko")
        with open(ko, "wb") as f:
            f.write(data)
        work = self.path("work")
        os.makedirs(work, exist_ok=True)
        return verify(ko, self.path(f"{cert}.crt"), work)

    def test_cases(self):
        good = self.module(b"\x7fELF a module")
        other_key = self.module(b"\x7fELF a module", key="other")
        # (name, module bytes, the certificate, verifies)
        cases = [
            ("signed with the key", good, "key", True),
            ("another certificate", good, "other", False),
            ("signed with another key", other_key, "key", False),
            ("content changed after signing", b"\x7fELF b" + good[len(b"\x7fELF a"):], "key",
             False),
            ("unsigned", b"\x7fELF a module", "key", False),
        ]
        for name, data, cert, ok in cases:
            with self.subTest(name):
                self.assertEqual(self.check(data, cert) is None, ok)


if __name__ == "__main__":
    unittest.main()
