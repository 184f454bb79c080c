#!/bin/sh
# The search of tagged files against grep -l -i -F on the same files: FILES
# files of text making up MB megabytes in all, one in ten holding the text.
# Usage: tools/bench/search_vs_grep.sh [BUILD_DIR] [FILES] [MB]
set -e
build=${1:-build}
files=${2:-300}
mb=${3:-1024}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
per=$((mb * 1048576 / files))
python3 - "$dir" "$files" "$per" <<'PY'
import os, random, sys
d, n, per = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
random.seed(1)
words = [w.encode() for w in "the of and to in is was for on that with as by at it from this be are or".split()]
line = b" ".join(random.choice(words) for _ in range(4000)) + b"\n"
body = (line * (per // len(line) + 1))[:per]
for i in range(n):
    data = bytearray(body)
    if i % 10 == 0:
        at = len(data) * 3 // 4
        data[at:at + 11] = b"Quixotic zz"
    open(os.path.join(d, "f%03d.txt" % i), "wb").write(data)
PY
cat "$dir"/* > /dev/null
tags=""
for f in "$dir"/*.txt; do tags="$tags --tag $f"; done
t0=$(date +%s.%N)
grep -l -i -F "quixotic zz" "$dir"/*.txt > "$dir/grep.out" || true
t1=$(date +%s.%N)
"$build/bin/vxr" --report "$dir/r.json" --work-dir "$dir" --keys-text 'type "quixotic zz"; key Enter' $tags search
t2=$(date +%s.%N)
python3 - "$t0" "$t1" "$t2" "$mb" <<'PY'
import sys
t0, t1, t2, mb = map(float, sys.argv[1:])
g, v = t1 - t0, t2 - t1
print("grep -l -i -F: %.2f s (%.0f MB/s)" % (g, mb / g))
print("vxr search:    %.2f s (%.0f MB/s)" % (v, mb / v))
print("speed of grep: %.2f" % (g / v))
PY
