#!/usr/bin/env python3
"""The JSON examples of docs/json-output.md against the documents vorel-sim prints.

Every ```json block of the page must be a part of a document that a run prints,
from the repository root: the default boot (with --trace-io) or the shipped
unmapped-access fault. "..."
stands for what the page leaves out: members and elements it does not show, and
the middle or the end of a string. Every member the page does show must be there
with its value, so an address, count or byte the tools no longer print fails.

    check-json-examples.py VOREL-SIM REPOSITORY-ROOT
"""
import json
import os
import re
import subprocess
import sys

ELLIPSIS = "..."


def example_blocks(page):
    blocks, block = [], None
    for line in open(page, encoding="utf-8"):
        if block is None and line.startswith("```json"):
            block = []
        elif block is not None and line.startswith("```"):
            blocks.append("".join(block))
            block = None
        elif block is not None:
            block.append(line)
    return blocks


def parsed(example):
    """The example as JSON, with its left-out members and elements dropped."""
    text = re.sub(r"\{\s*\.\.\.\s*\}", "{}", example)
    text = re.sub(r"\[\s*\.\.\.\s*\]", "[]", text)
    text = re.sub(r",\s*\.\.\.(?=\s*[,}\]])", "", text)
    return json.loads(text)


def matches(shown, actual):
    if isinstance(shown, dict):
        return isinstance(actual, dict) and all(k in actual and matches(v, actual[k]) for k, v in shown.items())
    if isinstance(shown, list):
        return isinstance(actual, list) and all(any(matches(s, a) for a in actual) for s in shown)
    if isinstance(shown, str) and ELLIPSIS in shown:
        head, _, tail = shown.partition(ELLIPSIS)
        return isinstance(actual, str) and actual.startswith(head) and actual.endswith(tail)
    return type(shown) is type(actual) and shown == actual


def parts(document):
    yield document
    children = document.values() if isinstance(document, dict) else document if isinstance(document, list) else []
    for child in children:
        yield from parts(child)


def main():
    sim, root = sys.argv[1:3]
    page = os.path.join(root, "docs", "json-output.md")
    runs = {
        "the default boot": [sim, "Scenarios/default-boot.toml", "--json", "--trace-io"],
        "the unmapped-access fault": [sim, "Scenarios/fault-unmapped-address.toml", "--json"],
    }
    documents = []
    for command in runs.values():
        run = subprocess.run(command, capture_output=True, text=True, timeout=120, check=False, cwd=root)
        documents.append(json.loads(run.stdout))
    failures = 0
    for number, example in enumerate(example_blocks(page), start=1):
        shown = parsed(example)
        if not any(matches(shown, part) for document in documents for part in parts(document)):
            failures += 1
            print(f"example {number} of {page} is not part of any document of {', '.join(runs)}:\n{example}")
    print(f"{failures} of the page's examples differ from the runs")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
