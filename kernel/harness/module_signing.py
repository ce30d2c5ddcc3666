# Signing the modules for a kernel that loads only signed ones (MODULE_SIG_FORCE), with the
# key its build generated. `make modules_install` of an external module signs too, but
# ignores a failed signing, so the harness signs with scripts/sign-file itself and then
# checks each signature: appended in the kernel's format and valid for the build's
# certificate.
import os
import re
import shutil
import struct
import subprocess

from commands import HarnessError, log, run

MARKER = b"~Module signature appended~\n"
# struct module_signature: algo, hash, id_type, signer_len, key_id_len, 3 pad, be32 sig_len.
SIG_INFO = struct.Struct(">BBBBB3xI")
PKEY_ID_PKCS7 = 2
HASH = "sha256"
# The product module whose unsigned copy the guest must see refused.
UNSIGNED = "tarvel"


def key_files(kernel):
    certs = os.path.join(kernel.build_dir, "certs")
    return os.path.join(certs, "signing_key.pem"), os.path.join(certs, "signing_key.x509")


def split_signature(data):
    """(the module without its signature, the PKCS#7 signature in DER), or None when the
    module carries no signature in the kernel's format."""
    if not data.endswith(MARKER) or len(data) < len(MARKER) + SIG_INFO.size:
        return None
    end = len(data) - len(MARKER) - SIG_INFO.size
    _, _, id_type, signer_len, key_id_len, sig_len = SIG_INFO.unpack(data[end:end + SIG_INFO.size])
    if id_type != PKEY_ID_PKCS7 or signer_len or key_id_len or sig_len > end:
        return None
    return data[:end - sig_len], data[end - sig_len:end]


def verify(ko, cert_pem, work):
    """The module's signature checked by openssl against the build's certificate alone;
    returns why it fails, or None."""
    with open(ko, "rb") as f:
        parts = split_signature(f.read())
    if parts is None:
        return "no appended signature"
    content, sig = os.path.join(work, "content"), os.path.join(work, "sig.der")
    for path, data in ((content, parts[0]), (sig, parts[1])):
        with open(path, "wb") as f:
            f.write(data)
    # -noverify: the certificate is self-signed and is itself the trust anchor, as in the
    # kernel's keyring; the signature over the content is still checked.
    r = subprocess.run(["openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", sig,
                        "-content", content, "-certfile", cert_pem, "-nointern", "-noverify",
                        "-out", os.devnull], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return None if r.returncode == 0 else r.stdout.decode(errors="replace").strip()


def sign_modules(kernel, kos, work):
    """Signs every module of kos in place; adds to kos an unsigned copy of a product module
    as "<name>.unsigned", which the guest must see refused."""
    key, cert = key_files(kernel)
    sign_file = os.path.join(kernel.build_dir, "scripts", "sign-file")
    for path in (key, cert, sign_file):
        if not os.path.exists(path):
            raise HarnessError(f"{kernel.name}: no {path} for signing the modules")
    tmp = os.path.join(work, "signing")
    os.makedirs(tmp, exist_ok=True)
    cert_pem = os.path.join(tmp, "signing_key.pem.crt")
    run(["openssl", "x509", "-inform", "DER", "-in", cert, "-out", cert_pem])
    cn = re.search(r"CN\s*=\s*([^,/\n]+)", run(["openssl", "x509", "-noout", "-subject",
                                                 "-in", cert_pem]))
    signer = cn.group(1).strip() if cn else ""
    unsigned = os.path.join(tmp, f"{UNSIGNED}.unsigned.ko")
    shutil.copy(kos[UNSIGNED], unsigned)
    if verify(unsigned, cert_pem, tmp) != "no appended signature":
        raise HarnessError(f"{UNSIGNED}.ko carries a signature before the harness signs it")
    for m, ko in sorted(kos.items()):
        run([sign_file, HASH, key, cert, ko])
        why = verify(ko, cert_pem, tmp)
        got = {f: run(["modinfo", "-F", f, ko]).strip() for f in ("sig_hashalgo", "signer")}
        if why or got != {"sig_hashalgo": HASH, "signer": signer}:
            raise HarnessError(f"{m}.ko: signature not valid for {cert} ({why or got}, "
                               f"expected {HASH} by '{signer}')")
    kos[f"{UNSIGNED}.unsigned"] = unsigned
    log(f"signed {len(kos) - 1} modules ({HASH}, '{signer}'), each signature checked; "
        f"an unsigned copy of {UNSIGNED}.ko kept for the refusal check")
