#!/usr/bin/env bash
# Times the Deflate writer beside Info-ZIP zip on the same files, in one run:
# a text tree of about 70 MB and about 20 MB of binaries, gathered from this
# machine into a temporary directory (removed afterwards, never committed),
# 20 MB of random bytes, and 20 MB mixed from 64 KB pieces of all three.
# Each level is set against zip's matching level; the table gives the median
# wall time of RUNS runs, the time ratio (ours / zip) and both compressed sizes.
#
#   zip/deflate/bench/compare_zip.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
tree="$build/bench/deflate_tree"
[ -x "$tree" ] || { echo "build $tree first (make build)"; exit 1; }
command -v zip >/dev/null && command -v zipinfo >/dev/null ||
  { echo "zip and unzip are needed (Debian packages zip, unzip)"; exit 77; }

work=$(mktemp -d /tmp/deflate-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/text" "$work/bin"

# gather DEST LIMIT_BYTES LARGEST: copies the files named on stdin, keeping
# their paths, until LIMIT_BYTES are in; files over LARGEST bytes are passed by.
gather() {
  local dest=$1 limit=$2 largest=$3 total=0 f size
  while IFS= read -r f; do
    size=$(stat -c %s "$f")
    [ "$size" -gt 0 ] && [ "$size" -le "$largest" ] || continue
    mkdir -p "$dest/$(dirname "$f")"
    cp "$f" "$dest/$f"
    total=$((total + size))
    [ $total -lt "$limit" ] || break
  done
}
{ find /usr/include -type f -name '*.h' | sort
  find /usr/share/doc -type f ! -name '*.gz' ! -name '*.bz2' ! -name '*.xz' ! -name '*.png' | sort
} | gather "$work/text" 73400320 8388608 || true  # find stops early when the limit is reached
{ find /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -name '*.so*' | sort
  find /usr/bin -maxdepth 1 -type f | sort
} | gather "$work/bin" 20971520 2097152 || true

mkdir -p "$work/rand" "$work/mixed"
head -c 20000000 /dev/urandom >"$work/rand/rand.bin"
find "$work/text" -type f | sort | xargs cat >"$work/text.all"
find "$work/bin" -type f | sort | xargs cat >"$work/bin.all"
for ((i = 0; i < 102; i++)); do
  for f in "$work/text.all" "$work/bin.all" "$work/rand/rand.bin"; do
    dd if="$f" bs=65536 skip=$i count=1 status=none
  done
done >"$work/mixed/mixed.bin"
rm -f "$work/text.all" "$work/bin.all"

now() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# seconds CMD...: wall time of one run of CMD, output discarded.
seconds() {
  local t0 t1
  t0=$(now); "$@" >/dev/null; t1=$(now)
  echo "scale=3; ($t1 - $t0) / 1000000000" | bc
}
zip_tree() { (cd "$1" && zip -q -r -X -D "-$2" - .); }

printf '%-5s %-9s %-4s %9s %9s %7s %12s %12s %7s %9s\n' \
  corpus level zip ours_s zip_s time_x ours_bytes zip_bytes size_x rss_kb
for corpus in rand text bin mixed; do
  dir="$work/$corpus"
  cat $(find "$dir" -type f) >/dev/null  # warm the cache
  for pair in normal:6 maximum:9 fast:3 superfast:1; do
    level=${pair%:*} zl=${pair#*:}
    # Runs alternate, so a busy machine slows both sides alike.
    : >"$work/ours.t"; : >"$work/zip.t"
    for ((i = 0; i < runs; i++)); do
      seconds "$tree" "$level" "$dir" >>"$work/ours.t"
      seconds zip_tree "$dir" "$zl" >>"$work/zip.t"
    done
    ours_s=$(median <"$work/ours.t")
    zip_s=$(median <"$work/zip.t")
    line=$("$tree" "$level" "$dir")
    ours_bytes=$(echo "$line" | awk '{for (i = 1; i < NF; i++) if ($i == "out") print $(i + 1)}')
    rss=$(echo "$line" | awk '{for (i = 1; i < NF; i++) if ($i == "maxrss_kb") print $(i + 1)}')
    zip_tree "$dir" "$zl" >"$work/z.zip"
    zip_bytes=$(zipinfo -t "$work/z.zip" | sed -E 's/.* ([0-9]+) bytes compressed.*/\1/')
    rm -f "$work/z.zip"
    printf '%-5s %-9s -%-3s %9s %9s %7.2f %12s %12s %7.4f %9s\n' "$corpus" "$level" "$zl" \
      "$ours_s" "$zip_s" "$(echo "$ours_s / $zip_s" | bc -l)" "$ours_bytes" "$zip_bytes" \
      "$(echo "$ours_bytes / $zip_bytes" | bc -l)" "$rss"
  done
  echo "$corpus: $(find "$dir" -type f | wc -l) files, $(du -sb "$dir" | cut -f1) bytes"
done
