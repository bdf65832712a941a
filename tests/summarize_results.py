#!/usr/bin/env python3
"""Prints a suite's own count and every skipped test with its reason.

CTest counts a suite run under an emulator as one test, and counts a skip
without its reason; GoogleTest's XML reports say what ran inside. Usage:
summarize_results.py LABEL RESULTS_DIR. Fails when the folder holds no
report, so a suite whose reports went missing cannot pass unseen.
"""
import pathlib
import sys
import xml.etree.ElementTree as ElementTree


def main():
    label, folder = sys.argv[1], pathlib.Path(sys.argv[2])
    reports = sorted(folder.glob("*.xml"))
    if not reports:
        print(f"{label}: no test reports in {folder}")
        return 1
    counts = {"passed": 0, "skipped": 0, "failed": 0}
    skipped = []
    for report in reports:
        for case in ElementTree.parse(report).iter("testcase"):
            name = f"{case.get('classname')}.{case.get('name')}"
            if case.find("failure") is not None:
                counts["failed"] += 1
            elif case.find("skipped") is not None:
                counts["skipped"] += 1
                # The message is "file:line" and the reason on the next line.
                message = case.find("skipped").get("message", "")
                reason = message.split("\n", 1)[-1].strip()
                skipped.append(f"{name}: {reason}")
            elif case.get("result", "completed") == "completed":
                counts["passed"] += 1
    total = sum(counts.values())
    print(f"{label}: {total} tests, {counts['passed']} passed, "
          f"{counts['skipped']} skipped, {counts['failed']} failed")
    for line in skipped:
        print(f"  skipped {line}")
    return 1 if counts["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
