#!/usr/bin/python3
"""Runs a vorel-sim program on every shipped scenario (the default boot with
the trace too) and validates each document against docs/json-output.schema.json with
an independent validator (Debian's python3-jsonschema). Also checks that the
schema refuses documents with a wrong or a missing key, so a schema that
accepts anything fails here.

With a MACHINE, only the default boot runs, on that machine (the ovmf machine
boots QEMU once; its untimed events are among what the schema checks).

    validate-json-output.py PROGRAM SCHEMA SCENARIO_FOLDER [MACHINE]
"""
import copy
import json
import pathlib
import subprocess
import sys

import jsonschema

# Exit statuses of a run that printed a document: a normal end, a fault.
PRINTED_A_DOCUMENT = (0, 1)


def run(program, arguments):
    done = subprocess.run([program, *arguments, "--json"], capture_output=True, text=True, check=False)
    if done.returncode not in PRINTED_A_DOCUMENT:
        raise SystemExit(f"{program} {' '.join(arguments)}: exit status {done.returncode}: {done.stderr}")
    return json.loads(done.stdout)


def main():
    program, schema_path, scenarios = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    machine = sys.argv[4:5]
    schema = json.loads(schema_path.read_text())
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    failures = 0
    validated = 0
    sample = None
    for scenario in sorted(scenarios.glob("default-boot.toml" if machine else "*.toml")):
        # The trace adds the same access objects to any document: one traced run checks them.
        runs = ([], ["--trace-io"]) if scenario.name == "default-boot.toml" else ([],)
        for extra in (["--machine", *machine],) if machine else runs:
            document = run(program, [str(scenario), *extra])
            for error in validator.iter_errors(document):
                failures += 1
                print(f"{scenario.name} {' '.join(extra)}: {'/'.join(map(str, error.absolute_path))}: {error.message}")
            validated += 1
            if sample is None and document["reports"] and document["reports"][0]["records"]:
                sample = document
    if sample is None:
        raise SystemExit("no shipped scenario logged a record: the schema's record part went unchecked")

    # The schema must refuse what the documentation does not allow.
    broken = []
    wrong_type = copy.deepcopy(sample)
    wrong_type["reports"][0]["records"][0]["decoded"]["header"]["length"] = "38"
    broken.append(("a length as a string", wrong_type))
    missing = copy.deepcopy(sample)
    del missing["start"]["status"]
    broken.append(("start without its status", missing))
    unknown = copy.deepcopy(sample)
    unknown["reports"][0]["extra"] = 1
    broken.append(("a key the documentation does not name", unknown))
    bad_hex = copy.deepcopy(sample)
    bad_hex["reports"][0]["records"][0]["bytes"] = "BF01"
    broken.append(("uppercase hex", bad_hex))
    for name, document in broken:
        if validator.is_valid(document):
            failures += 1
            print(f"the schema accepts {name}")

    print(f"{validated} documents validated against {schema_path.name}, {len(broken)} broken ones refused"
          if failures == 0 else f"{failures} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
