#!/usr/bin/env bash
# Builds the .deb, checks it with lintian and against Debian policy, unpacks it
# into a scratch root, runs the installed program on the example file and renders
# the installed manual page, which must give no warning.   Usage: tests/package/check_deb.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-package}
# The browser page goes in the package: built first (nothing to do when it is).
make web >/dev/null
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORLANTHE_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 --target vorlanthe >/dev/null
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/vorlanthe_*.deb)
echo "built $(basename "$deb"): $(dpkg-deb -f "$deb" Depends)"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
test -x "$root/usr/bin/vorlanthe"
# Debian policy: the manual page compressed, a copyright file, and description
# lines that apt shows as one paragraph (no line indented beyond CPack's one space).
page="$root/usr/share/man/man1/vorlanthe.1.gz"
test -f "$page"
gzip -t "$page"
grep -q "^License: Expat" "$root/usr/share/doc/vorlanthe/copyright"
test -f "$root/usr/share/doc/vorlanthe/changelog.gz"
cmp "$root/usr/share/vorlanthe/web/index.html" build-web/index.html
cmp "$root/usr/share/vorlanthe/web/vorlanthe.js" build-web/vorlanthe.js
if dpkg-deb -f "$deb" Description | grep -q '^  '; then
  echo "description lines indented twice:"; dpkg-deb -f "$deb" Description; exit 1
fi
# lintian must report no error and, as it stands, no warning either.
if command -v lintian >/dev/null; then
  report=$(lintian "$deb" 2>/dev/null || true)
  if [ -n "$report" ]; then
    echo "lintian:"; echo "$report"; exit 1
  fi
else
  echo "lintian is not installed: apt-get install lintian"; exit 1
fi

cp examples/example.mid "$root/example.mid"
"$root/usr/bin/vorlanthe" "$root/example.mid" 2> "$root/console.txt"
tail -n 1 "$root/console.txt" | grep -qx "done."
head -c 4 "$root/example_.mid" | grep -q MThd
"$root/usr/bin/vorlanthe" --version | grep -qx "Vorlanthe v1.3"

warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "manual page warnings:"; echo "$warnings"; exit 1
fi
echo "package: 1 passed, 0 failed"
