#!/bin/sh
# The undelete scan on a worst case: a FAT16 image of about 65,000
# clusters whose root directory holds FILES erased files of SIZE bytes
# each (the conflict analysis walks every one's clusters). Times a headless
# run that scans, shows the list and ends; fls -d (sleuthkit) on the same
# image when it is there.
# Usage: tools/bench/undelete_scan.sh [BUILD_DIR] [FILES] [SIZE]
set -e
build=${1:-build}
files=${2:-3000}
size=${3:-20000}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export MTOOLS_SKIP_CHECK=1
mkfs.fat -C -F 16 -s 4 -r 4096 "$dir/f16.img" 131072 > /dev/null
mkdir "$dir/in"
python3 - "$dir/in" "$files" "$size" <<'PY'
import os, sys
d, n, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for i in range(n):
    open(os.path.join(d, "F%05d.DAT" % i), "wb").write(bytes([i % 251]) * size)
PY
mcopy -i "$dir/f16.img" "$dir"/in/* ::
mdel -i "$dir/f16.img" '::*.DAT'
t0=$(date +%s.%N)
"$build/bin/vxr" --keys-text 'key Esc' --drive "C=$dir/f16.img" --drive "D=$(cd "$build/bin" && pwd)" \
  --report "$dir/r.json" --screen "$dir/end.txt" --work-dir "$dir" undelete
grep -E "Files|Error" "$dir/end.txt" || true
t1=$(date +%s.%N)
python3 -c "import sys; print('undelete scan and list of %s erased files: %.2f s' % (sys.argv[1], float(sys.argv[3]) - float(sys.argv[2])))" \
  "$files" "$t0" "$t1"
if command -v fls > /dev/null; then
  t2=$(date +%s.%N)
  fls -d "$dir/f16.img" > /dev/null
  t3=$(date +%s.%N)
  python3 -c "import sys; print('fls -d: %.2f s' % (float(sys.argv[2]) - float(sys.argv[1])))" "$t2" "$t3"
else
  echo "fls not installed (package sleuthkit): no peer time"
fi
