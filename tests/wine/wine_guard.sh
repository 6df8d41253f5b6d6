#!/bin/sh
# Runs one Windows test program under Wine, and only inside the isolation
# that scripts/test-wine.sh sets up. Wine probes COM ports whenever it starts,
# by opening the machine's serial devices (/dev/ttyS0 can be its console), so
# outside a private /dev that holds none of them it must not start at all.
# Exit status 77 tells CTest the test was skipped.
set -eu

for entry in /dev/* /dev/.[!.]*; do
  [ -e "$entry" ] || [ -L "$entry" ] || continue
  case "${entry#/dev/}" in
    null | zero | random | urandom | tty | ptmx | pts | shm) ;;
    *)
      echo "SKIP: /dev holds $entry: Wine runs only in the private /dev of scripts/test-wine.sh" >&2
      exit 77
      ;;
  esac
done
if [ -z "${WINEPREFIX:-}" ]; then
  echo "SKIP: no private WINEPREFIX: run the Windows tests through scripts/test-wine.sh" >&2
  exit 77
fi
exec "${RELAY_PANEL_WINE:-/usr/lib/wine/wine64}" "$@"
