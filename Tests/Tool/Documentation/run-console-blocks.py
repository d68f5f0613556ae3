#!/usr/bin/python3
"""Runs the ```console blocks of a document as a user would type them and checks
what they print: each line that starts with "$ " is a command, run by bash from
the top of the source tree with standard error joined to standard output, and
the lines under it, up to the next command or the end of the block, are its
output, exactly. A block whose program is not built (a path under build/ that
is missing) skips the whole check (exit status 77) rather than failing it.

    run-console-blocks.py SOURCE_ROOT DOCUMENT
"""
import pathlib
import re
import subprocess
import sys

SKIPPED = 77


def console_blocks(text):
    return re.findall(r"^```console\n(.*?)^```$", text, flags=re.MULTILINE | re.DOTALL)


def commands(block):
    """(command, expected output lines) pairs of one block."""
    pairs = []
    for line in block.splitlines():
        if line.startswith("$ "):
            pairs.append((line[2:], []))
        elif pairs:
            pairs[-1][1].append(line)
        else:
            raise SystemExit(f"output before any command in a console block: {line!r}")
    return pairs


def main():
    root, document = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    blocks = console_blocks(document.read_text())
    if not blocks:
        raise SystemExit(f"{document}: no console block to run")
    pairs = [pair for block in blocks for pair in commands(block)]
    for command, _ in pairs:
        program = command.split()[0]
        if program.startswith("build/") and not (root / program).exists():
            print(f"{program} is not built: the walk-through is not checked")
            sys.exit(SKIPPED)
    failures = 0
    for command, expected in pairs:
        done = subprocess.run(["bash", "-c", command], cwd=root, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              text=True, check=False)
        printed = done.stdout.splitlines()
        if printed != expected:
            failures += 1
            print(f"$ {command}\n--- the document shows:\n" + "\n".join(expected) +
                  "\n--- it printed:\n" + "\n".join(printed))
    if failures:
        raise SystemExit(f"{document}: {failures} of {len(pairs)} commands print other than the document shows")
    print(f"{document}: {len(pairs)} commands print what the document shows")


main()
