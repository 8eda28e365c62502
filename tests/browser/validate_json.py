#!/usr/bin/python3
"""validate_json.py SCHEMA FILE...: checks each JSON file against the JSON Schema; prints what
breaks it and exits 1 when any does."""

import json
import sys

import jsonschema


def main():
    with open(sys.argv[1]) as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    failed = 0
    for name in sys.argv[2:]:
        with open(name, "rb") as f:
            data = json.loads(f.read().decode("utf-8"))
        for error in validator.iter_errors(data):
            print(f"{name}: {error.message} at {list(error.absolute_path)}")
            failed = 1
    return failed


if __name__ == "__main__":
    sys.exit(main())
