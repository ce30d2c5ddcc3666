#!/usr/bin/env python3
"""Prints the properties of a device-tree binding as JSON, for the checks that
compare the binding with the module: for each property its type (the last part
of its $ref, e.g. "uint32"), minItems, maxItems and default, each null when the
binding does not give it.

binding_props.py BINDING.yaml
"""
import json
import sys

import yaml


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: binding_props.py BINDING.yaml\n")
        return 2
    try:
        with open(argv[1], encoding="utf-8") as f:
            doc = yaml.safe_load(f)
    except (OSError, yaml.YAMLError) as e:
        sys.stderr.write("binding_props.py: error: %s: %s\n" % (argv[1], e))
        return 1
    props = doc.get("properties") if isinstance(doc, dict) else None
    if not isinstance(props, dict):
        sys.stderr.write("binding_props.py: error: %s: no properties\n" % argv[1])
        return 1
    out = {}
    for name, schema in props.items():
        schema = schema if isinstance(schema, dict) else {}
        ref = schema.get("$ref")
        out[name] = {
            "type": ref.rsplit("/", 1)[-1] if isinstance(ref, str) else None,
            "minItems": schema.get("minItems"),
            "maxItems": schema.get("maxItems"),
            "default": schema.get("default"),
        }
    json.dump(out, sys.stdout, indent=1, sort_keys=True)
    sys.stdout.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
