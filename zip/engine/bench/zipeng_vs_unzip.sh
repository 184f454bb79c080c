#!/usr/bin/env bash
# zipeng against Info-ZIP unzip on the same archive: `zipeng test` vs
# `unzip -tq` and `zipeng extract` vs `unzip -o -q` into the same kind of
# directory. The archive (about 70 MB of text and 20 MB of binaries, zip -6)
# is made in a temporary directory and removed afterwards.
#
#   zip/engine/bench/zipeng_vs_unzip.sh [build-dir] [runs]
#
# Prints median wall times (extraction into a new directory and over the
# tree a run left), the ratios (unzip / zipeng: above 1 means zipeng is faster) and the maximum resident memory of zipeng on the big archive and
# on a small one (it should not grow with the archive).
set -euo pipefail
build=${1:-build}
runs=${2:-5}
zipeng=$(cd "$build" && pwd)/tools/zipeng
[ -x "$zipeng" ] || { echo "no $zipeng: build first" >&2; exit 2; }
for t in zip unzip awk /usr/bin/time; do command -v "$t" >/dev/null || { echo "needs $t" >&2; exit 2; }; done

work=$(mktemp -d "${TMPDIR:-/tmp}/zipeng-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Text: header files up to 70 MB; binaries: shared libraries up to 20 MB.
copy_until() {  # limit-bytes destination source-list...
  local limit=$1 dest=$2 total=0 f size
  shift 2
  mkdir -p "$dest"
  while IFS= read -r f; do
    size=$(stat -c %s "$f")
    rel=${f#/}
    mkdir -p "$dest/$(dirname "$rel")"
    cp "$f" "$dest/$rel"
    total=$((total + size))
    [ $total -ge "$limit" ] && break
  done < <(find "$@" -type f -size +0 2>/dev/null | sort)
  echo $total
}
text=$(copy_until $((70 << 20)) "$work/tree/text" /usr/include /usr/share/doc)
bin=$(copy_until $((20 << 20)) "$work/tree/bin" /usr/lib/x86_64-linux-gnu /usr/lib)
(cd "$work/tree" && zip -q -r -6 "$work/big.zip" .)
head -c 1000000 /dev/urandom > "$work/small.bin"
(cd "$work" && zip -q -6 small.zip small.bin)
echo "archive: $(stat -c %s "$work/big.zip") bytes from $text bytes of text and $bin bytes of binaries"

# median wall seconds of a command run $runs times (before each: $pre)
median() {
  local pre=$1
  shift
  local times=()
  for _ in $(seq "$runs"); do
    eval "$pre"
    /usr/bin/time -f %e -o "$work/time" "$@" >/dev/null 2>&1
    times+=("$(tail -n 1 "$work/time")")
  done
  printf '%s\n' "${times[@]}" | sort -g | sed -n "$(( (runs + 1) / 2 ))p"
}
rss() {
  /usr/bin/time -f %M -o "$work/time" "$@" >/dev/null 2>&1
  tail -n 1 "$work/time"
}

ut=$(median : unzip -tq "$work/big.zip")
zt=$(median : "$zipeng" test "$work/big.zip")
ux=$(median 'rm -rf "$work/out"' unzip -o -q "$work/big.zip" -d "$work/out")
zx=$(median 'rm -rf "$work/out"' "$zipeng" extract "$work/big.zip" "$work/out")
# Over the tree the last run left: every member replaces a file.
uo=$(median : unzip -o -q "$work/big.zip" -d "$work/out")
zo=$(median : "$zipeng" extract "$work/big.zip" "$work/out")
rm -rf "$work/out"
printf 'test:    unzip -tq %6.2f s   zipeng test    %6.2f s   ratio %.2f\n' "$ut" "$zt" "$(awk "BEGIN{print $ut / $zt}")"
printf 'extract: unzip -o -q %4.2f s   zipeng extract %6.2f s   ratio %.2f\n' "$ux" "$zx" "$(awk "BEGIN{print $ux / $zx}")"
printf 'over an existing tree: unzip -o -q %4.2f s   zipeng extract %6.2f s   ratio %.2f\n' "$uo" "$zo" "$(awk "BEGIN{print $uo / $zo}")"
printf 'zipeng max RSS: %s KB on the big archive, %s KB on a 1 MB one\n' \
  "$(rss "$zipeng" test "$work/big.zip")" "$(rss "$zipeng" test "$work/small.zip")"
