#!/usr/bin/env bash
# Times a plain run against runs that choose the division by a timing budget
# (--max-shift), best of 5 each, alternating, on the benchmark's format 0 files.
# Prints a Markdown table.   bench/timing_budget.sh [BUILD_DIR]   (default build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORLANTHE_TESTS=OFF -DVORLANTHE_BENCH=ON >/dev/null
cmake --build "$build" -j 2 --target vorlanthe generate_midi >/dev/null
data="$build/data"
mkdir -p "$data"

wall() {  # command...: wall seconds of one run
  local start end
  start=$(date +%s%N); "$@" >/dev/null 2>&1 || true; end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 ))"
}

echo "| file | plain ms | --max-shift 2 ms | ratio | --max-shift 0 ms | ratio | division chosen (2 / 0) |"
echo "|---|---|---|---|---|---|---|"
for name in format0-10m format0-100m; do
  file="$data/$name.mid"
  [ -f "$file" ] || "$build/bench/generate_midi" format0 "${name//[^0-9]/}" "$file" >/dev/null
  best_plain=999999; best_two=999999; best_zero=999999
  for _ in 1 2 3 4 5; do
    t=$(wall "$build/vorlanthe" "$file"); (( t < best_plain )) && best_plain=$t
    t=$(wall "$build/vorlanthe" --max-shift 2 "$file"); (( t < best_two )) && best_two=$t
    t=$(wall "$build/vorlanthe" --max-shift 0 "$file"); (( t < best_zero )) && best_zero=$t
  done
  two=$("$build/vorlanthe" --report --max-shift 2 "$file" 2>&1 | sed -n 's/.*-> \([0-9]*\),.*/\1/p')
  zero=$("$build/vorlanthe" --report --max-shift 0 "$file" 2>&1 | sed -n 's/.*-> \([0-9]*\),.*/\1/p')
  printf "| %s | %d | %d | %.2f | %d | %.2f | %s / %s |\n" "$name" "$best_plain" "$best_two" \
    "$(echo "$best_two / $best_plain" | bc -l)" "$best_zero" "$(echo "$best_zero / $best_plain" | bc -l)" "$two" "$zero"
done
rm -f "$data"/*_.mid
