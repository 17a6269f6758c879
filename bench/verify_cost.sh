#!/usr/bin/env bash
# What --verify and --plot cost: each benchmark file converted plainly, with
# --verify (by an earlier program too, when given), --verify --max-shift 2 and
# --verify --plot, every command in turn in each of five rounds. Prints a Markdown
# row a file: median wall seconds / peak RSS MB of each, and --verify over plain.
#   bench/verify_cost.sh [BUILD_DIR] [OLD_PROGRAM]   (the files of bench/run.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
old=${2:-}
new="$build/vorlanthe"
data="$build/data"
[ -x /usr/bin/time ] || { echo "needs GNU time: apt-get install time" >&2; exit 1; }
[ -f "$data/format0-100m.mid" ] || { echo "no benchmark files: run bench/run.sh first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
median() { sort -n | sed -n 3p; }
run() { /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1 || true; cat "$work/time"; }
kinds="plain verify shift plot"
[ -n "$old" ] && kinds="plain old verify shift plot"
echo "| file | $(for k in $kinds; do printf '%s | ' "$k"; done)times plain |"
echo "|---|$(for _ in $kinds; do printf -- '---|'; done)---|"
for name in format0-10m format0-100m format1-100m pathological; do
  cp "$data/$name.mid" "$work/$name.mid"
  declare -A walls=() rss=()
  for _ in 1 2 3 4 5; do
    for kind in $kinds; do
      case $kind in
        plain) result=$(run "$new" -q "$work/$name.mid") ;;
        old) result=$(run "$old" -q --verify "$work/$name.mid") ;;
        verify) result=$(run "$new" -q --verify "$work/$name.mid") ;;
        shift) result=$(run "$new" -q --verify --max-shift 2 "$work/$name.mid") ;;
        plot) result=$(run "$new" -q --verify --plot "$work/plot.svg" "$work/$name.mid") ;;
      esac
      walls[$kind]+="${result% *} "
      rss[$kind]+="${result#* } "
    done
  done
  row="| $name"
  for kind in $kinds; do
    wall=$(tr ' ' '\n' <<<"${walls[$kind]}" | median)
    peak=$(tr ' ' '\n' <<<"${rss[$kind]}" | median)
    row+=" | $wall / $((peak / 1024))"
    [ "$kind" = plain ] && plain=$wall
    [ "$kind" = verify ] && verify=$wall
  done
  echo "$row | $(echo "scale=2; $verify / $plain" | bc) |"
  rm -f "$work/${name}_.mid"
done
