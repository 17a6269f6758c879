#!/usr/bin/env bash
# Prints a Markdown table of how much smaller the program makes each file given,
# with default options, with --max-shift 0 and 5, and with --drop-redundant. Works
# on copies in a scratch folder.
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

# Columns after the input size: the default run, then each of these option sets.
variants=("--max-shift 0" "--max-shift 5" "--drop-redundant")
echo "| file | bytes | default | saved | --max-shift 0 | saved | --max-shift 5 | saved | --drop-redundant | saved |"
echo "|---|---|---|---|---|---|---|---|---|---|"
total_in=0; files=0
totals=(0 0 0 0)
for file in "$@"; do
  out_size=$(output_size "$file") || continue
  in_size=$(stat -c %s "$file")
  sizes=("$out_size")
  for variant in "${variants[@]}"; do
    # shellcheck disable=SC2086  # each variant is an option and its value
    sizes+=("$(output_size "$file" $variant)")
  done
  total_in=$((total_in + in_size)); files=$((files + 1))
  row="| $(basename "$file") | $in_size"
  for k in 0 1 2 3; do
    totals[k]=$((totals[k] + sizes[k]))
    row+=" | ${sizes[k]} | $(percent "$in_size" "${sizes[k]}")%"
  done
  echo "$row |"
done
row="| all $files files | $total_in"
for k in 0 1 2 3; do row+=" | ${totals[k]} | $(percent "$total_in" "${totals[k]}")%"; done
echo "$row |"
