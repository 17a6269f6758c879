#!/usr/bin/env bash
# Runs a command with Wine's server up for $WINEPREFIX: starts the server and its
# services when none runs for that prefix (wineserver -p refuses when one does),
# and afterwards stops it again only if it was started here, so nothing is left
# running and a server someone else started is left alone.
#   WINEPREFIX=... cmake/with_wine_server.sh COMMAND...
set -uo pipefail
started=0
if wineserver -p 2>/dev/null; then
  started=1
  # Services start once, or their helpers hold the command's pipes open.
  wine wineboot >/dev/null 2>&1
fi
"$@"
status=$?
if [ "$started" = 1 ]; then
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
fi
exit "$status"
