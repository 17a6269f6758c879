#!/usr/bin/env bash
# Files per second of whole collections: one --batch run, one process per file
# (a shell loop, as users wrote before --batch), and --batch with -j 2. The
# collection: the bundled example, generated files of 10 to 60 KB and, when it
# sits beside the checkout, ../shared/corpus, copied into folders of 100 files up
# to COUNT files. Best of 3, alternating. Prints a Markdown table.
#   bench/batch.sh [BUILD_DIR] [COUNT]    (defaults build-bench, 2000)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
count=${2:-2000}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORLANTHE_TESTS=OFF -DVORLANTHE_BENCH=ON >/dev/null
cmake --build "$build" -j 2 --target vorlanthe generate_midi >/dev/null
program="$build/vorlanthe"
data="$build/batch-data"
rm -rf "$data"
mkdir -p "$data/sources" "$data/collection"

cp examples/example.mid "$data/sources/"
for kind in format0 format1 format1-shared; do
  for megabytes in 0.01 0.03 0.06; do
    "$build/bench/generate_midi" "$kind" "$megabytes" "$data/sources/$kind-$megabytes.mid" >/dev/null
  done
done
if [ -d ../shared/corpus ]; then cp ../shared/corpus/*.mid "$data/sources/"; fi
sources=("$data"/sources/*.mid)
for ((i = 0; i < count; i++)); do
  folder="$data/collection/$(printf %03d $((i / 100)))"
  mkdir -p "$folder"
  cp "${sources[i % ${#sources[@]}]}" "$folder/$(printf %05d $i).mid"
done
bytes=$(du -sb "$data/collection" | cut -f1)

one_process_per_file() {
  find "$data/collection" -name '*.mid' ! -name '*_.mid' | sort | while read -r f; do "$program" "$f" 2>/dev/null || true; done
}
seconds() {  # command...: wall seconds, outputs removed first
  find "$data/collection" -name '*_.mid' -delete
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

declare -A best=([loop]=999999 [batch]=999999 [jobs2]=999999)
for _ in 1 2 3; do
  for way in loop batch jobs2; do
    case $way in
      loop) s=$(seconds one_process_per_file) ;;
      batch) s=$(seconds "$program" --batch "$data/collection") ;;
      jobs2) s=$(seconds "$program" --batch -j 2 "$data/collection") ;;
    esac
    if (( $(echo "$s < ${best[$way]}" | bc -l) )); then best[$way]=$s; fi
  done
done
find "$data/collection" -name '*_.mid' -delete

echo "$count files, $(echo "$bytes / $count / 1000" | bc) KB each on average, $(nproc) processors"
echo
echo "| way | wall s | files/s | vs one process per file | vs one --batch run |"
echo "|---|---|---|---|---|"
for way in loop batch jobs2; do
  case $way in
    loop) label="one process per file (shell loop)" ;;
    batch) label="one --batch run" ;;
    jobs2) label="one --batch -j 2 run" ;;
  esac
  printf "| %s | %.3f | %.0f | %.1f× | %.2f× |\n" "$label" "${best[$way]}" "$(echo "$count / ${best[$way]}" | bc -l)" \
    "$(echo "${best[loop]} / ${best[$way]}" | bc -l)" "$(echo "${best[batch]} / ${best[$way]}" | bc -l)"
done
