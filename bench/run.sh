#!/usr/bin/env bash
# Builds the program, generates the benchmark files (seeded, so the same every
# run) and times whole runs of the program on each, alternating in every round
# with its peers: the minimidi programs (../shared/peers/minimidi, when present:
# `peer` does the program's default run with that library, `rt_minimidi` only
# reads and writes back), the parsing floor (read the file, walk every event,
# write nothing) and cp (reading and writing the bytes). Best of 5 wall times;
# peak RSS by GNU time. Prints a Markdown table with the ratios to each peer.
# Given an earlier program, also checks that both write the same bytes.
#   bench/run.sh [BUILD_DIR] [OLD_PROGRAM]   (default build-bench; files go to BUILD_DIR/data)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
old=${2:-}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORLANTHE_TESTS=OFF -DVORLANTHE_BENCH=ON >/dev/null
cmake --build "$build" -j 2 --target vorlanthe generate_midi stage_times parse_floor >/dev/null
data="$build/data"
mkdir -p "$data"
[ -x /usr/bin/time ] || { echo "needs GNU time: apt-get install time" >&2; exit 1; }
peers=""
if [ -d ../shared/peers/minimidi ]; then
  bash ../shared/peers/minimidi/build.sh "$build/peers" >/dev/null
  peers=1
fi

declare -A events
generate() {  # name kind megabytes
  events[$1]=$("$build/bench/generate_midi" "$2" "$3" "$data/$1.mid")
}
generate small-50k format0 0.05
generate format0-1m format0 1
generate format0-10m format0 10
generate format1-10m format1 10
generate format0-100m format0 100
generate format1-100m format1 100
generate pathological pathological 32

wall_of() {  # command...: wall seconds (the shell's own clock), or "fail"
  local t status=0
  t=$( { TIMEFORMAT=%3R; time "$@" >/dev/null 2>&1 || status=$?; } 2>&1 )
  [ "$status" -eq 0 ] && echo "$t" || echo fail
}
rss_of() {  # command...: peak RSS in KB
  /usr/bin/time -f "%M" -o "$data/time.txt" "$@" >/dev/null 2>&1 || true
  cat "$data/time.txt"
}
min() { if [ "$1" = fail ] || [ "$2" = fail ]; then echo fail; elif (( $(echo "$1 < $2" | bc -l) )); then echo "$1"; else echo "$2"; fi; }
ratio() { if [ "$2" = fail ] || [ "$2" = n/a ]; then echo "n/a"; else printf "%.2f" "$(echo "$1 / $2" | bc -l)"; fi; }

echo "| file | size MB | events | wall s | peak RSS MB | RSS / size | peer s | vs peer | rt_minimidi s | vs rt | parse floor s | vs floor | cp s |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|"
for name in small-50k format0-1m format0-10m format1-10m format0-100m format1-100m pathological; do
  file="$data/$name.mid"
  size=$(stat -c %s "$file")
  own=999999 peer=999999 rt=999999 floor=999999 copy=999999
  [ -n "$peers" ] || { peer=n/a; rt=n/a; }
  for _ in 1 2 3 4 5; do
    own=$(min "$own" "$(wall_of "$build/vorlanthe" "$file")")
    if [ -n "$peers" ]; then
      peer=$(min "$peer" "$(wall_of "$build/peers/peer" "$file" "$data/peer.mid")")
      rt=$(min "$rt" "$(wall_of "$build/peers/rt_minimidi" "$file" "$data/rt.mid")")
    fi
    floor=$(min "$floor" "$(wall_of "$build/bench/parse_floor" "$file")")
    copy=$(min "$copy" "$(wall_of cp "$file" "$data/copy.mid")")
  done
  rss=$(rss_of "$build/vorlanthe" "$file")
  mb=$(echo "$size / 1000000" | bc -l)
  printf "| %s | %.2f | %s | %.3f | %.1f | %.2f | %s | %s | %s | %s | %.3f | %s | %.3f |\n" \
    "$name" "$mb" "${events[$name]}" "$own" "$(echo "$rss / 1024" | bc -l)" "$(echo "$rss * 1024 / $size" | bc -l)" \
    "$peer" "$(ratio "$own" "$peer")" "$rt" "$(ratio "$own" "$rt")" "$floor" "$(ratio "$own" "$floor")" "$copy"
  if [ -n "$old" ]; then
    stem="$data/$name"
    cp "${stem}_.mid" "$data/new.mid"
    "$old" "$file" >/dev/null 2>&1 || true
    cmp -s "${stem}_.mid" "$data/new.mid" || echo "OUTPUT DIFFERS from $old: $name"
  fi
done
[ -z "$old" ] || echo "(outputs compared with $old)"
rm -f "$data/copy.mid" "$data/time.txt" "$data/peer.mid" "$data/rt.mid" "$data/new.mid" "$data"/*_.mid
