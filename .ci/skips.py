#!/usr/bin/env python3
"""Fails when a test that CI expects to run did not: skipped (GTEST_SKIP, node's skip) or
disabled. Reads CTest's JUnit files (`ctest --output-junit`, which `make test` writes) and the
TAP output of node's test runner (`make test-web`), and names each such test with its reason.

    .ci/skips.py [--expected FILE] RESULT...

FILE lists the tests that may be skipped on CI's machine, one name a line (`#` starts a
comment); there are none today.
"""
import argparse
import re
import sys
import xml.etree.ElementTree as ET


def junit_skips(path):
    for case in ET.parse(path).getroot().iter("testcase"):
        status = case.get("status", "")
        if case.find("skipped") is None and status not in ("notrun", "disabled"):
            continue
        out = case.findtext("system-out") or ""
        # GoogleTest prints "file:line: Skipped" and the reason on the lines after it.
        reason = re.search(r": Skipped\n(.*?)\n\[  SKIPPED \]", out, re.S)
        yield case.get("name"), (reason.group(1).strip() if reason else status or "skipped")


def tap_skips(path):
    summary = False
    for line in open(path, encoding="utf-8", errors="replace"):
        m = re.match(r"\s*(?:not )?ok \d+ - (.*?) # SKIP\s*(.*)$", line)
        if m:
            yield m.group(1), m.group(2) or "skipped"
        summary = summary or re.match(r"# tests \d+", line) is not None
    if not summary:
        # Another reporter's output (spec, on a terminal) would hide every skip from this check.
        raise ValueError("no TAP summary (# tests N): was node's output a terminal?")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--expected", help="tests that may be skipped, one name a line")
    parser.add_argument("results", nargs="+")
    args = parser.parse_args()
    expected = set()
    if args.expected:
        for line in open(args.expected, encoding="utf-8"):
            name = line.split("#", 1)[0].strip()
            if name:
                expected.add(name)

    unexpected = []
    for path in args.results:
        try:
            skips = list(junit_skips(path) if path.endswith(".xml") else tap_skips(path))
        except (OSError, ET.ParseError, ValueError) as e:
            print(f"skips: cannot read {path}: {e}", file=sys.stderr)
            return 1
        unexpected += [(path, name, why) for name, why in skips if name not in expected]
    for path, name, why in unexpected:
        print(f"skipped, but CI expects it to run: {name} ({why}) [{path}]", file=sys.stderr)
    return 1 if unexpected else 0


if __name__ == "__main__":
    sys.exit(main())
