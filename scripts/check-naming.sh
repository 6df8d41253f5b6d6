#!/usr/bin/env bash
# Names in the style .clang-tidy states: clang-tidy's
# readability-identifier-naming over the product's and the tests' sources,
# with the flags of a configured build tree (its compile_commands.json).
# Any warning fails the run.
#
#   scripts/check-naming.sh BUILD_DIR            the product's sources
#   scripts/check-naming.sh BUILD_DIR FILE...    just these (tests included)
#
# With no files named, every source file of the product (app, board_check,
# bridge, console, os, panel, protocol, relayctl, serial, share, sim, text,
# window) is checked, and through the ones that include them the project's
# headers, tests' and benchmarks' too. The tests' own .cpp files are left out
# of that run: clang-tidy parses each file whole, Qt's and GoogleTest's
# headers included, and they would triple its time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [ $# -lt 1 ]; then
  echo "usage: scripts/check-naming.sh BUILD_DIR [FILE...]" >&2
  exit 2
fi
build=$1
shift
if [ ! -f "$build/compile_commands.json" ]; then
  echo "check-naming: no $build/compile_commands.json; configure that tree first" >&2
  exit 2
fi

rooms='app|bench|board_check|bridge|console|os|panel|protocol|relayctl|serial|share|sim|tests|text|window'
product='app|board_check|bridge|console|os|panel|protocol|relayctl|serial|share|sim|text|window'
if [ $# -gt 0 ]; then
  files=("$@")
else
  # The product's own sources: not what CMake, moc or uic generate in the tree.
  mapfile -t files < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" |
    grep -E "^$root/($product)/" | sort -u)
fi
[ ${#files[@]} -gt 0 ] || exit 0

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
printf '%s\0' "${files[@]}" |
  xargs -0 -P 2 -n 8 clang-tidy -p "$build" --quiet \
    --header-filter="^$root/($rooms)/" --warnings-as-errors='*' >"$log" 2>&1 || status=$?
# Each header is checked once per file that includes it: say each finding once.
grep -E '(warning|error):' "$log" | sort -u || true
if [ $status -ne 0 ]; then
  echo "check-naming: names off the style of .clang-tidy (or clang-tidy failed; see above)" >&2
  exit 1
fi
echo "check-naming: ${#files[@]} files, every name in style"
