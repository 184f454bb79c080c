#!/bin/sh
# vxr_scan over a tree of 20,000 files (2,000 programs, 200 of them in the
# list) against find(1) listing the same .COM and .EXE files; both times,
# and their ratio. Usage: menu/bench/scan_vs_find.sh [BUILD_DIR]
set -e
build=${1:-build}
dir=$(mktemp -d /tmp/vxscanXXXXXX)
trap 'rm -rf "$dir"' EXIT
python3 - "$dir" <<'PY'
import os, sys
root = sys.argv[1] + "/c"
names = []
for d in range(200):
    p = f"{root}/D{d:03d}/S{d % 7}"
    os.makedirs(p, exist_ok=True)
    for f in range(100):
        ext = "EXE" if f % 10 == 0 else "TXT"
        name = f"F{d:03d}{f:02d}.{ext}"
        with open(f"{p}/{name}", "w") as out:
            out.write("x" * 64)
        if ext == "EXE" and d % 10 == 0:
            names.append(name)
lines = "".join(f'"{n}","Program {n}","","group {n[1:3]}"\r\n' for n in sorted(names))
open(sys.argv[1] + "/list.txt", "w").write(lines)
PY
"$build/tools/vxr_scanlist" "$dir/list.txt" "$dir/c/LIST.DAT"
cd "$dir/c"
t0=$(date +%s.%N)
VXR_DRIVES="C=$dir/c" "$OLDPWD/$build/bin/vxr_scan" LIST.DAT MENU.DAT > /dev/null
t1=$(date +%s.%N)
find "$dir/c" -iname '*.exe' -o -iname '*.com' > /dev/null
t2=$(date +%s.%N)
python3 -c "s=$t1-$t0; f=$t2-$t1; print(f'vxr_scan {s:.3f} s, find {f:.3f} s, ratio {s/f:.1f}')"
