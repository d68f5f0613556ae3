#!/usr/bin/python3
"""Validates every shipped board file (Boards/*/board.toml, read by Python's own
TOML reader) against docs/board-format.schema.json with an independent validator
(Debian's python3-jsonschema). Then checks that the schema refuses boards that
break a rule of the documentation, and that vorel-board refuses each of them as
well, so the schema and the generator cannot drift apart.

    validate-board-files.py GENERATOR SCHEMA BOARDS_FOLDER
"""
import copy
import json
import pathlib
import subprocess
import sys
import tempfile
import tomllib

import jsonschema


def toml_text(document):
    """The TOML text of a board document: its tables, then its [[event]] rows."""
    def value(v):
        return json.dumps(v) if isinstance(v, str) else str(v)

    lines = []
    for table in ("settings", "hardware", "board"):
        if table in document:
            lines.append(f"[{table}]")
            lines.extend(f"{key} = {value(v)}" for key, v in document[table].items())
    for row in document.get("event", []):
        lines.append("[[event]]")
        lines.extend(f"{key} = {value(v)}" for key, v in row.items())
    return "\n".join(lines) + "\n"


def generate(generator, folder, document):
    """vorel-board run on the document, written as a board file in the folder."""
    board = pathlib.Path(folder) / "board.toml"
    board.write_text(toml_text(document))
    return board, subprocess.run([generator, str(board), str(pathlib.Path(folder) / "sources")],
                                 capture_output=True, text=True, check=False)


def main():
    generator, schema_path, boards = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    schema = json.loads(schema_path.read_text())
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    failures = 0
    files = sorted(boards.glob("*/board.toml"))
    if not files:
        raise SystemExit(f"no board file under {boards}")
    for path in files:
        document = tomllib.loads(path.read_text())
        for error in validator.iter_errors(document):
            failures += 1
            print(f"{path}: {'/'.join(map(str, error.absolute_path))}: {error.message}")

    sample = tomllib.loads((boards / "default" / "board.toml").read_text())
    broken = []

    def variant(description, change):
        document = copy.deepcopy(sample)
        change(document)
        broken.append((description, document))

    variant("a row of value 0", lambda d: d["event"][3].update(value=0))
    variant("a class over a byte", lambda d: d["event"][0].update({"class": 256}))
    variant("a tag over a word", lambda d: d["event"][0].update(tag=0x10000))
    variant("a text of 227 characters", lambda d: d["event"][0].update(text="x" * 227))
    variant("a text with a character beyond ASCII", lambda d: d["event"][0].update(text="caf\u00e9"))
    variant("a row without its tag", lambda d: d["event"][0].pop("tag"))
    variant("an unknown key of a row", lambda d: d["event"][0].update(colour=1))
    variant("201 rows", lambda d: d["event"].extend(
        {"value": 0x90000000 + n, "class": 1, "code": 1, "severity": 1, "tag": 1} for n in range(201 - 33)))
    variant("no rows", lambda d: d.pop("event"))
    variant("an unknown table", lambda d: d.update(board={"name": "x"}))
    variant("a timer width of 16", lambda d: d["settings"].update(acpi_pm_timer_width=16))
    variant("an ACPI base off the dword ports", lambda d: d["settings"].update(acpi_io_port_base_address=0x402))
    variant("an extended-bank port over a byte", lambda d: d["settings"].update(cmos_extended_bank_data_port=0x100))
    variant("a clock port over 16 bits", lambda d: d["hardware"].update(clock_index_port=0x10000))
    variant("PCI device 32", lambda d: d["hardware"].update(settings_pci_device=32))
    variant("an unknown setting", lambda d: d["settings"].update(acpi_base=0x500))

    with tempfile.TemporaryDirectory() as folder:
        for description, document in broken:
            if validator.is_valid(document):
                failures += 1
                print(f"the schema accepts {description}")
            board, done = generate(generator, folder, document)
            if done.returncode != 1 or not done.stderr.startswith(f"error: {board}:"):
                failures += 1
                print(f"vorel-board does not refuse {description}: status {done.returncode}, {done.stderr!r}")
        # And both take the sample itself, written back the same way.
        _, done = generate(generator, folder, sample)
        if done.returncode != 0:
            failures += 1
            print(f"vorel-board refuses the default board written back: {done.stderr}")

    if failures:
        raise SystemExit(f"{failures} problem(s)")
    print(f"{len(files)} board file(s) valid; {len(broken)} broken boards refused by the schema and vorel-board")


main()
