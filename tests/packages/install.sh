#!/usr/bin/env bash
# Installs the Debian packages named in the lists given that are not installed
# yet. apt-get update runs only when something is missing. Without root or apt,
# stops with one line naming what is missing and how to install it.
#   tests/packages/install.sh LIST...
set -euo pipefail
missing=()
for list in "$@"; do
  while read -r package _; do
    case "$package" in ''|'#'*) continue ;; esac
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done < "$list"
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null; then
  echo "missing packages: ${missing[*]}; install them with: sudo apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
