#!/usr/bin/env python3
"""Checks what ocrpage --json wrote against apps/ocrpage/ocrpage.schema.json.

usage: check_json.py SCHEMA FILE document|lines

The file must be UTF-8 (read strictly) and hold one JSON document, or JSON
Lines: one object on each line. Each object is validated against the schema;
the exit status is 0 when all are valid, 1 otherwise, with the reasons on stderr.
"""
import json
import sys

import jsonschema


def main():
    schema_path, path, mode = sys.argv[1:4]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    with open(path, "rb") as f:
        text = f.read().decode("utf-8")  # strict: a byte that is not UTF-8 fails
    if mode == "lines":
        objects = [json.loads(line) for line in text.split("\n") if line]
    else:
        objects = [json.loads(text)]
    bad = 0
    for n, obj in enumerate(objects, 1):
        for error in validator.iter_errors(obj):
            print(f"object {n}: {error.json_path}: {error.message}", file=sys.stderr)
            bad += 1
    print(f"{len(objects)} objects checked")
    return 1 if bad or not objects else 0


if __name__ == "__main__":
    sys.exit(main())
