#!/usr/bin/env python3
"""Writes tools/check/binding_names_table.cpp: the property names and name patterns
that some device-tree binding defines, so that check does not report them as
unknown. The sources are the bindings of Linux 6.1
(Documentation/devicetree/bindings/**/*.yaml, read straight from the tarball
of Debian's linux-source-6.1) and dt-schema's own schemas (the schemas
directory of the python dtschema module).

  binding_names.py [--tarball T] [--dtschema DIR] [-o OUT]
      write the table (to standard output without -o)
  binding_names.py matches TABLE
      print "PATTERN_INDEX NAME" for every exact name of TABLE that Python's re
      finds each of TABLE's patterns in, as dt-schema searches them: the host
      must find the same with std::regex

A property, here, is a key of a `properties` or `patternProperties` mapping
anywhere in a schema (under allOf/if/then/$defs/... as well). Kept out:
  - keys starting with "$" ($nodename): dt-schema's keywords, not properties;
  - keys whose schema is `false`: the binding forbids the name there;
  - keys whose schema is a child node's (type: object, properties of its own,
    `if: {type: object}`, a $ref to a whole schema file): a node's name;
  - vendor-prefixes.yaml: its patterns ("^qcom,.*") say which vendor prefixes
    a name may carry and its first pattern allows every name without one; it
    defines no property;
  - catch-all patterns: one that is found in an invented name (INVENTED
    below), like "^.*$", ".*", "^[^@]+$" or dt-core's name syntax
    "^[a-zA-Z0-9][a-zA-Z0-9,+\\-._]{0,63}$", accepts names by their shape and
    no word of theirs; kept, it would hide every misspelt name from check.
    The patterns kept out are listed, with their files, in the table's header.
Added: the two names the kernel itself gives live-tree nodes and no binding
lists (KERNEL_NAMES).
Rewritten: the patterns of REWRITES, whose Python-only syntax std::regex's
ECMAScript grammar lacks, each to an equivalent the generator checks against
the original on every name it knows. Any other pattern with Python-only syntax
stops the generator, so that a new one cannot slip in unmatched.
"""
import argparse
import os
import re
import sys
import tarfile

try:
    import re._parser as sre_parse
except ImportError:  # before Python 3.11
    import sre_parse

TARBALL = "/usr/src/linux-source-6.1.tar.xz"
BINDINGS = "Documentation/devicetree/bindings/"
OUT_NAME = "tools/check/binding_names_table.cpp"
DEBIAN_DTSCHEMA = "/usr/lib/python3/dist-packages/dtschema/schemas"

KERNEL_NAMES = {
    "name": "the kernel gives every live-tree node its name as a property",
    "linux,phandle": "the old spelling of phandle, still read by the kernel",
}

# Lookbehind: a name ending in -gpio or -gpios unless ",nr" comes just before
# it (gpio-consumer.yaml keeps out the vendor "nr-gpios" counts).
REWRITES = {
    "(?<!,nr)-gpios?$": "(^.{0,2}|[^,]..|.[^n].|..[^r])-gpios?$",
}

# Names no binding means: a pattern found in one of them is a catch-all. One
# for every first character a name may have, and one of every shape (words
# joined by -, _ or a comma, a #, a unit address, a digit run).
INVENTED = ([c + "qxzqj" for c in "abcdefghijklmnopqrstuvwxyz0123456789#_"] +
            ["qxzqj-qzxqj", "qxzqj_qzxqj", "qxzqj,qzxqj", "qxzqj,qzxqj-qxzqj",
             "QXZQJ", "qxzqj@1", "qxzqj-0123456789", "qxzqj0123456789"])

# Syntax of Python's re that ECMAScript (std::regex) does not have or reads
# otherwise: groups other than (?: (?= (?!, \A \Z, {,n}, possessive
# quantifiers.
PYTHON_ONLY = re.compile(r"\(\?[^:=!]|\\[AZ]|\{,|[*+?}][+]")

SCHEMA_IN_VALUE = ("if", "then", "else", "not", "items", "additionalProperties",
                   "unevaluatedProperties", "additionalItems", "contains",
                   "propertyNames", "select", "allOf", "anyOf", "oneOf")
SCHEMAS_IN_MAPPING = ("$defs", "definitions", "dependencies", "dependentSchemas")


def local_ref(doc, ref):
    """The schema a "#/a/b" reference names in doc, or None."""
    node = doc
    for part in ref[2:].split("/"):
        if not isinstance(node, dict) or part not in node:
            return None
        node = node[part]
    return node


def is_node(schema, doc, depth=0):
    """True when schema describes a child node rather than a property."""
    if not isinstance(schema, dict) or depth > 8:
        return False
    if schema.get("type") == "object" or "properties" in schema or "patternProperties" in schema:
        return True
    cond = schema.get("if")
    if isinstance(cond, dict) and cond.get("type") == "object" and "else" not in schema:
        return True
    ref = schema.get("$ref")
    if isinstance(ref, str):
        if ref.startswith("#/"):
            return is_node(local_ref(doc, ref), doc, depth + 1)
        path, _, fragment = ref.partition("#")
        if path and not fragment.strip("/") and "types.yaml" not in path:
            return True
    for kw in ("oneOf", "anyOf"):
        branches = schema.get(kw)
        if isinstance(branches, list) and branches and all(
                is_node(b, doc, depth + 1) for b in branches):
            return True
    return False


def collect(schema, doc, where, names, patterns):
    """Adds the property names and patterns schema defines, at any depth."""
    if isinstance(schema, list):
        for s in schema:
            collect(s, doc, where, names, patterns)
        return
    if not isinstance(schema, dict):
        return
    for kw, value in schema.items():
        if kw in ("properties", "patternProperties") and isinstance(value, dict):
            into = names if kw == "properties" else patterns
            for key, sub in value.items():
                if (isinstance(key, str) and not key.startswith("$") and sub is not False
                        and not is_node(sub, doc)):
                    into.setdefault(key, set()).add(where)
                collect(sub, doc, where, names, patterns)
        elif kw in SCHEMAS_IN_MAPPING and isinstance(value, dict):
            for sub in value.values():
                collect(sub, doc, where, names, patterns)
        elif kw in SCHEMA_IN_VALUE:
            collect(value, doc, where, names, patterns)


def binding_documents(tarball):
    """(path under bindings/, text) of every binding in the kernel tarball."""
    with tarfile.open(tarball, "r|xz") as tar:
        for member in tar:
            parts = member.name.split("/", 1)
            if (len(parts) == 2 and parts[1].startswith(BINDINGS) and parts[1].endswith(".yaml")
                    and member.isfile()):
                yield parts[1][len(BINDINGS):], tar.extractfile(member).read()


def dtschema_documents(root):
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames.sort()
        for f in sorted(filenames):
            if f.endswith(".yaml"):
                path = os.path.join(dirpath, f)
                with open(path, "rb") as fh:
                    yield "dt-schema:" + os.path.relpath(path, root), fh.read()


def default_dtschema():
    """The schemas of the dtschema module, or of Debian's dt-schema when this
    python is another one than the system's."""
    try:
        import dtschema
    except ImportError:
        return DEBIAN_DTSCHEMA
    return os.path.join(os.path.dirname(dtschema.__file__), "schemas")


def catch_all(pattern):
    """The invented name pattern is found in, or None."""
    for name in INVENTED:
        if re.search(pattern, name):
            return name
    return None


def rewrite(pattern, names):
    """pattern in std::regex's dialect, checked against names."""
    if pattern not in REWRITES:
        if PYTHON_ONLY.search(pattern):
            raise SystemExit("binding_names.py: error: %s: syntax std::regex lacks; add it to REWRITES"
                             % pattern)
        return pattern
    new = REWRITES[pattern]
    for n in names:
        if bool(re.search(pattern, n)) != bool(re.search(new, n)):
            raise SystemExit("binding_names.py: error: %s: rewritten as %s, which differs on %s"
                             % (pattern, new, n))
    return new


def required_literal(pattern):
    """The longest run of plain characters at the top level of pattern: every
    name it is found in holds that run, so a name without it needs no search."""
    best, run = "", ""
    for op, arg in sre_parse.parse(pattern):
        if op == sre_parse.LITERAL:
            run += chr(arg)
            if len(run) > len(best):
                best = run
        else:
            run = ""
    return best


def literal_of(pattern, names):
    """required_literal(pattern), checked against names."""
    lit = required_literal(pattern)
    for n in names:
        if lit not in n and re.search(pattern, n):
            raise SystemExit("binding_names.py: error: %s: found in %s, which lacks its literal %s"
                             % (pattern, n, lit))
    return lit


def c_string(s):
    if not all(0x20 <= ord(ch) < 0x7f for ch in s):
        raise SystemExit("binding_names.py: error: %r: not printable ASCII" % s)
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def read_c_strings(line):
    """The C string literals of a line of the table, unescaped."""
    return [re.sub(r"\\(.)", r"\1", s) for s in re.findall(r'"((?:[^"\\]|\\.)*)"', line)]


def files_of(where):
    w = sorted(where)
    return ", ".join(w[:3]) + (", and %d more" % (len(w) - 3) if len(w) > 3 else "")


def generate(docs):
    import yaml  # here, so that matches needs no more than python itself

    names, patterns = {}, {}
    for where, text in docs:
        try:
            doc = yaml.load(text, Loader=getattr(yaml, "CSafeLoader", yaml.SafeLoader))
        except yaml.YAMLError as e:
            raise SystemExit("binding_names.py: error: %s: %s" % (where, e))
        if where.endswith("vendor-prefixes.yaml"):
            continue
        collect(doc, doc, where, names, patterns)
    for n, why in KERNEL_NAMES.items():
        names.setdefault(n, set()).add("the kernel: " + why)
    probes = sorted(names) + INVENTED + ["example,nr-gpios", "x,nr-gpio", "nr-gpios", "-gpio",
                                         "a-gpios", "ab-gpio", ",nr-gpios", "a,nrx-gpios"]
    kept, dropped = [], []
    for p in sorted(patterns):
        invented = catch_all(p)
        if invented is not None:
            dropped.append((p, "found in the invented name %s" % invented, patterns[p]))
        else:
            new = rewrite(p, probes)
            kept.append((p, new, literal_of(new, probes)))
    lines = [
        "// Generated by tools/check/binding_names.py from Linux 6.1's Documentation/devicetree/",
        "// bindings (linux-source-6.1) and dt-schema's schemas; do not edit. Regenerate:",
        "//   tools/check/binding_names.py -o %s" % OUT_NAME,
        "//",
        "// The property names and name patterns some binding defines, for check. Patterns",
        "// kept out as catch-alls, each with the invented name it is found in:",
    ]
    for p, why, where in dropped:
        lines.append("//   %s: %s (%s)" % (p, why, files_of(where)))
    rewritten = [(p, n) for p, n, _ in kept if p != n]
    if rewritten:
        lines.append("// Patterns rewritten for std::regex's ECMAScript grammar:")
        for p, n in rewritten:
            lines.append("//   %s as %s" % (p, n))
    lines += ['#include "binding_names.h"', "", "// Sorted by strcmp, for a binary search.",
              "const char *const binding_names[] = {"]
    lines += ["\t%s," % c_string(n) for n in sorted(names)]
    lines += ["};", "const size_t binding_name_count = sizeof binding_names / sizeof *binding_names;",
              "", "// Searched for in a name, as dt-schema does (re.search); a name without",
              "// the pattern's literal cannot match it.",
              "const binding_pattern binding_patterns[] = {"]
    lines += ["\t{ %s, %s }," % (c_string(n), c_string(lit)) for _, n, lit in kept]
    lines += ["};",
              "const size_t binding_pattern_count = sizeof binding_patterns / sizeof *binding_patterns;",
              ""]
    return "\n".join(lines)


def read_table(path):
    names, patterns, into = [], [], None
    with open(path, encoding="ascii") as f:
        for line in f:
            if line.startswith("const char *const binding_names[]"):
                into = names
            elif line.startswith("const binding_pattern binding_patterns[]"):
                into = patterns
            elif line.startswith("};"):
                into = None
            elif into is not None and line.startswith("\t"):
                into.append(read_c_strings(line)[0])
    return names, patterns


def matches(table):
    names, patterns = read_table(table)
    out = []
    for i, p in enumerate(patterns):
        out += ["%d %s" % (i, n) for n in names if re.search(p, n)]
    sys.stdout.write("".join(line + "\n" for line in out))
    return 0


def main(argv):
    if len(argv) == 3 and argv[1] == "matches":
        return matches(argv[2])
    ap = argparse.ArgumentParser(prog="binding_names.py")
    ap.add_argument("--tarball", default=TARBALL)
    ap.add_argument("--dtschema", default=default_dtschema())
    ap.add_argument("-o", dest="out")
    args = ap.parse_args(argv[1:])
    if not args.dtschema or not os.path.isdir(args.dtschema):
        sys.stderr.write("binding_names.py: error: no dt-schema schemas directory: "
                         "install dt-schema or give --dtschema DIR\n")
        return 1
    try:
        docs = list(binding_documents(args.tarball)) + list(dtschema_documents(args.dtschema))
    except (OSError, tarfile.TarError) as e:
        sys.stderr.write("binding_names.py: error: %s: %s\n" % (args.tarball, e))
        return 1
    if not any(not w.startswith("dt-schema:") for w, _ in docs):
        sys.stderr.write("binding_names.py: error: %s: no %s*.yaml in it\n" % (args.tarball, BINDINGS))
        return 1
    text = generate(docs)
    if not args.out:
        sys.stdout.write(text)
        return 0
    with open(args.out, "w", encoding="ascii") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
