#!/usr/bin/env bash
# Prints a Markdown table of how much smaller the program makes each file given,
# with default options and with --drop-redundant. Works on copies in a scratch folder.
#   examples/size_table.sh PROGRAM FILE...
set -euo pipefail
program=$(realpath "$1"); shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Size of the output of one run with the options given, or nothing without output.
output_size() {  # file options...
  local file=$1; shift
  local name; name=$(basename "$file")
  cp "$file" "$scratch/$name"
  "$program" "$@" "$scratch/$name" 2>/dev/null || true
  local out="$scratch/${name%.*}_.${name##*.}"
  [ -f "$out" ] && stat -c %s "$out" && rm -f "$out"
}

percent() { echo $(( (100 * ($1 - $2)) / $1 )); }

echo "| file | bytes | after | saved | with --drop-redundant | saved |"
echo "|---|---|---|---|---|---|"
total_in=0; total_out=0; total_redundant=0; files=0
for file in "$@"; do
  out_size=$(output_size "$file") || continue
  redundant_size=$(output_size "$file" --drop-redundant)
  in_size=$(stat -c %s "$file")
  total_in=$((total_in + in_size)); total_out=$((total_out + out_size))
  total_redundant=$((total_redundant + redundant_size)); files=$((files + 1))
  printf "| %s | %d | %d | %d%% | %d | %d%% |\n" "$(basename "$file")" "$in_size" "$out_size" \
    "$(percent "$in_size" "$out_size")" "$redundant_size" "$(percent "$in_size" "$redundant_size")"
done
printf "| all %d files | %d | %d | %d%% | %d | %d%% |\n" "$files" "$total_in" "$total_out" \
  "$(percent "$total_in" "$total_out")" "$total_redundant" "$(percent "$total_in" "$total_redundant")"
