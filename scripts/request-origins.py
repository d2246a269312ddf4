#!/usr/bin/env python3
"""The mailbox of requests is filled in one place.

Reads every .h and .cpp under src/ and prints each line that puts a request
into the mailbox by hand: an assignment to PendingRequest or PendingRequestFrom
outside the request gate (src/link/request_gate.cpp), which stamps each
request with the values it was made from, and the executor
(src/session/request_executor.cpp), which runs a chain's next step under the
first step's stamp. Emptying the mailbox (PendingRequest = 0) is the
executor's and the offline tick's, in src/session/. Exits 1 on any.

--plant FILE LINE adds LINE to FILE's text as read, to show the check finds it.
"""
import argparse
import os
import re
import sys

ASSIGNMENT = re.compile(r"(?:\.|->)PendingRequest(From)?\s*=(?!=)\s*([^;]*);")
OWNERS = {"link/request_gate.cpp", "session/request_executor.cpp"}


def source_files(src):
    for root, _, names in os.walk(src):
        for name in sorted(names):
            if name.endswith((".h", ".cpp")):
                yield os.path.relpath(os.path.join(root, name), src).replace(os.sep, "/")


def faults_in(rel, text):
    found = []
    for number, line in enumerate(text.splitlines(), 1):
        code = line.split("//", 1)[0]
        for m in ASSIGNMENT.finditer(code):
            if rel in OWNERS:
                continue
            emptied = m.group(1) is None and m.group(2).strip() == "0"
            if emptied and rel.startswith("session/"):
                continue
            found.append(f"mailbox set by hand: {rel}:{number}: {line.strip()}")
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--plant", nargs=2, metavar=("FILE", "LINE"))
    args = parser.parse_args()
    src = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    faults = []
    for rel in source_files(src):
        with open(os.path.join(src, rel), encoding="utf-8", errors="replace") as f:
            text = f.read()
        if args.plant and args.plant[0] == rel:
            text += "\n" + args.plant[1] + "\n"
        faults += faults_in(rel, text)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
