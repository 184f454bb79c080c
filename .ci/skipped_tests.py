#!/usr/bin/env python3
"""Names the tests the last ctest run skipped, why, and the Debian packages
that would run them. Reads BUILD/Testing/Temporary/LastTest.log."""
import os
import re
import sys

build = sys.argv[1] if len(sys.argv) > 1 else "build"
log_path = os.path.join(build, "Testing", "Temporary", "LastTest.log")
try:
    with open(log_path, encoding="utf-8", errors="replace") as f:
        log = f.read()
except OSError:
    sys.exit(0)

skipped = []  # (test, reason)
for m in re.finditer(r"^\d+/\d+ Testing: (\S+)\n(.*?)^\"\1\" end time", log, re.M | re.S):
    name, block = m.group(1), m.group(2)
    if "Skip regular expression found" not in block and "[  SKIPPED ]" not in block:
        continue
    # GoogleTest prints "FILE:LINE: Skipped", then the message, then "[  SKIPPED ]".
    lines = block.splitlines()
    reason = []
    for i, line in enumerate(lines):
        if line.endswith(": Skipped"):
            for more in lines[i + 1:]:
                if more.startswith("[  SKIPPED ]") or not more.strip():
                    break
                reason.append(more.strip())
            break
    skipped.append((name, " ".join(reason)))

if not skipped:
    sys.exit(0)
packages = []
for _, reason in skipped:
    for names in re.findall(r"Debian packages? ([a-z0-9][a-z0-9.+\- ]*)", reason):
        for p in names.split():
            if p not in packages:
                packages.append(p)
print(f"\n{len(skipped)} test(s) skipped:")
for name, reason in sorted(skipped):
    print(f"  {name}: {reason or 'no reason given'}")
if packages:
    print("Install what they need to run them: apt-get install " + " ".join(packages) +
          " (or run bash .ci/run, which installs every package CI uses)")
