#!/usr/bin/env bash
# Builds the Windows .zip from a configured Windows build and checks what it
# holds: the program with its README.txt and LICENSE.txt beside it, and the
# browser page (built by make web before the build was configured).
#   tests/package/check_zip.sh [WINDOWS_BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-windows}
rm -f "$build"/vorlanthe-*-win64.zip
(cd "$build" && cpack -G ZIP >/dev/null)
zip=$(ls "$build"/vorlanthe-*-win64.zip)
listing=$(python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$zip")
for name in vorlanthe.exe README.txt LICENSE.txt web/index.html web/vorlanthe.js; do
  if ! grep -qx "vorlanthe-[0-9.]*-win64/$name" <<< "$listing"; then
    echo "$(basename "$zip") lacks $name:"; echo "$listing"; exit 1
  fi
done
echo "zip: 1 passed, 0 failed"
