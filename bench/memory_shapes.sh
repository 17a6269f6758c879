#!/usr/bin/env bash
# Times the program and takes its peak memory on the worst shapes of input
# (bench/worst_shapes.cpp), each at three sizes so the growth shows. Prints a
# Markdown table; the README's memory bound is read off it.
#   bench/memory_shapes.sh [BUILD_DIR] [PROGRAM]   (default build-bench, its vorlanthe)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORLANTHE_TESTS=OFF -DVORLANTHE_BENCH=ON >/dev/null
cmake --build "$build" -j 2 --target vorlanthe generate_midi >/dev/null
program=${2:-$build/vorlanthe}
data="$build/data"
mkdir -p "$data"
[ -x /usr/bin/time ] || { echo "needs GNU time: apt-get install time" >&2; exit 1; }

# Each shape plain, and with the options that keep state of their own (tempo
# maps, a place in every Track) where that state is largest.
shapes=(end-of-track-run:: empty-tempo-run:: marker-track-run:: note-track-run:: note-track-run-f0::/F0
  note-chunks-f0::/F0 two-byte-run:: marker-run:: unsorted-run::
  tempo-run:: "tempo-run::--report" "tempo-run::--max-shift 5" "tempo-meta-run::/F0 --report"
  "note-track-run::--drop-redundant" "marker-track-run::--drop-redundant"
  "tempo-and-note-tracks::--report" "tempo-and-note-tracks::--max-shift 5")
echo "| shape | options | size MB | wall s | user+sys s | peak RSS MB | RSS / size |"
echo "|---|---|---|---|---|---|---|"
for entry in "${shapes[@]}"; do
  name=${entry%%::*}
  options=${entry#*::}
  # 65535 chunks of 16 bytes are the most a header can count: about 1 MB.
  sizes="2.5 5 10"
  [ "$name" = note-chunks-f0 ] && sizes="0.25 0.5 1"
  # N Tracks beside N tempo changes: N = 30,000, 60,000, 120,000.
  [ "$name" = tempo-and-note-tracks ] && sizes="0.5 1 2"
  for mb in $sizes; do
    file="$data/shape-$name.mid"
    "$build/bench/generate_midi" "$name" "$mb" "$file" >/dev/null
    size=$(stat -c %s "$file")
    /usr/bin/time -f "%e %U %S %M" -o "$data/time.txt" "$program" $options "$file" >/dev/null 2>&1 || true
    read -r wall user sys rss < <(tail -n 1 "$data/time.txt")
    printf "| %s | %s | %.2f | %.2f | %.2f | %.1f | %.1f |\n" "$name" "${options:--}" \
      "$(echo "$size / 1000000" | bc -l)" "$wall" "$(echo "$user + $sys" | bc -l)" \
      "$(echo "$rss / 1024" | bc -l)" "$(echo "$rss * 1024 / $size" | bc -l)"
    rm -f "$file" "$data/shape-${name}_.mid"
  done
done
rm -f "$data/time.txt"
