#!/usr/bin/env bash
# The source folders are layered: each includes only folders of lower layers
# (and itself). Prints every include that reaches sideways or up.
#   include_layers.sh SOURCE_ROOT
set -u
root=$1
# Lowest first; folders on one line are one layer and must not include each other.
# xxhash is the header kept in third_party/.
layers=(
  "xxhash"
  "messages platform"
  "song"
  "smf_read smf_write passes verify"
  "piano_roll"
  "convert"
  "json_lines"
  "batch"
  "cli python web"
)
layer_of() {
  local i
  for i in "${!layers[@]}"; do
    for folder in ${layers[$i]}; do [ "$folder" = "$1" ] && { echo "$i"; return; }; done
  done
  echo -1
}
bad=0
for i in "${!layers[@]}"; do
  for folder in ${layers[$i]}; do
    for file in "$root/$folder"/*.h "$root/$folder"/*.cpp; do
      [ -e "$file" ] || continue
      while IFS= read -r included; do
        target=${included%%/*}
        [ "$target" = "$folder" ] && continue
        at=$(layer_of "$target")
        if [ "$at" -lt 0 ]; then
          echo "${file#$root/}: includes $included, from a folder of no layer"; bad=1
        elif [ "$at" -ge "$i" ]; then
          echo "${file#$root/}: includes $included, a layer not below $folder"; bad=1
        fi
      done < <(sed -n 's/^#include "\([^"]*\/[^"]*\)".*/\1/p' "$file")
    done
  done
done
# The model's storage (song/detail/) is the model's own: nothing outside song/
# and its tests includes it or names its namespace.
while IFS= read -r file; do
  case "$file" in "$root"/song/*|"$root"/tests/song/*) continue ;; esac
  if grep -nE '#include "song/detail/|(^|[^_[:alnum:]])detail::' "$file"; then
    echo "${file#$root/}: reaches into the model's storage"; bad=1
  fi
done < <(find "$root" -path "$root/build*" -prune -o \( -name '*.h' -o -name '*.cpp' \) -print)
exit $bad
