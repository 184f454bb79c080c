#!/usr/bin/env bash
# Times the compressor vxr_zip1 (under vxr, headless, at the normal level)
# beside Info-ZIP `zip -r -6` on the same tree of about 200 MB in 200 files:
# text gathered from this machine's headers and documents, binaries from its
# libraries and programs, and already compressed files (gzip of text). The
# tree lives in a temporary directory and is removed afterwards. Printed:
# the wall time and peak memory of each, and both archive sizes; then the
# compressor's peak memory on half the tree, which shows it flat in the
# number and size of files.
#
#   zip/compress/bench/compress_vs_zip.sh [BUILD_DIR]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
vxr="$build/bin/vxr"
[ -x "$vxr" ] && [ -x "$build/bin/vxr_zip1.vxp" ] || { echo "build vxr and vxr_zip1 first (make build)"; exit 1; }
command -v zip >/dev/null && command -v unzip >/dev/null ||
  { echo "zip and unzip are needed (Debian packages zip, unzip)"; exit 77; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (Debian package time)"; exit 77; }

work=$(mktemp -d /tmp/zbXXXXXX)  # an 8.3 name, as DOS shows it
trap 'rm -rf "$work"' EXIT
tree="$work/TREE"
mkdir -p "$tree/TEXT" "$tree/BIN" "$tree/PACKED"

# pieces SOURCE_LIST PREFIX COUNT SIZE: COUNT files of SIZE bytes each, cut
# from the files named in SOURCE_LIST laid end to end (repeated as needed).
pieces() {
  local list=$1 prefix=$2 count=$3 size=$4 all="$work/all"
  xargs cat <"$list" >"$all"
  while [ "$(stat -c %s "$all")" -lt $((count * size)) ]; do cat "$all" "$all" >"$all.2"; mv "$all.2" "$all"; done
  split -b "$size" -a 3 -d "$all" "$prefix"
  rm -f "$all"
  find "$(dirname "$prefix")" -name "$(basename "$prefix")*" | sort | tail -n +$((count + 1)) | xargs -r rm -f
}
find /usr/include -type f -name '*.h' | sort | head -20000 >"$work/text.list"
find /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -name '*.so*' | sort >"$work/bin.list"
pieces "$work/text.list" "$tree/TEXT/T" 100 1000000
pieces "$work/bin.list" "$tree/BIN/B" 60 1000000
for f in "$tree"/TEXT/T0[0-3]?; do gzip -c -9 "$f" >"$tree/PACKED/$(basename "$f").GZ"; done
# More packed bytes: gzip of binaries, up to about 40 MB in all.
for f in "$tree"/BIN/B0[0-5]?; do gzip -c -1 "$f" >"$tree/PACKED/$(basename "$f").GZ"; done
total=$(du -sb "$tree" | cut -f1)
files=$(find "$tree" -type f | wc -l)

# run_ours LIST ARCHIVE: the compressor over the files of LIST; "seconds kilobytes".
run_ours() {
  local list=$1 archive=$2 tags=()
  while IFS= read -r f; do tags+=(--tag "$f"); done <"$list"
  (cd "$work" && /usr/bin/time -f "%e %M" -o "$work/time.out" "$vxr" --keys-text '' --work-dir "$work" \
     --t1 "C:${work//\//\\}\\$archive" --t3 00000002010200000000000000000140 "${tags[@]}" vxr_zip1.vxp >/dev/null)
  cat "$work/time.out"
}
find "$tree" -type f | sort >"$work/all.list"
sed -n '1~2p' "$work/all.list" >"$work/half.list"

ours=$(run_ours "$work/all.list" OURS.ZIP)
unzip -tq "$work/OURS.ZIP" >"$work/test.out" 2>&1 || { cat "$work/test.out"; echo "our archive does not test clean"; exit 1; }
(cd "$tree" && /usr/bin/time -f "%e %M" -o "$work/time.out" zip -q -r -6 "$work/zip.zip" .)
theirs=$(cat "$work/time.out")
half=$(run_ours "$work/half.list" HALF.ZIP)

printf 'tree: %d files, %d bytes\n' "$files" "$total"
printf '%-22s %10s %12s %14s\n' "" "seconds" "peak KB" "archive bytes"
printf '%-22s %10s %12s %14s\n' "vxr_zip1 (normal)" ${ours} "$(stat -c %s "$work/OURS.ZIP")"
printf '%-22s %10s %12s %14s\n' "zip -r -6" ${theirs} "$(stat -c %s "$work/zip.zip")"
printf '%-22s %10s %12s %14s\n' "vxr_zip1, half tree" ${half} "$(stat -c %s "$work/HALF.ZIP")"
echo "time ratio (ours / zip): $(echo "scale=2; ${ours%% *} / ${theirs%% *}" | bc)"
