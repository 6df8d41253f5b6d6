#!/usr/bin/env bash
# Names in the style .clang-tidy states: clang-tidy's
# readability-identifier-naming over the product's and the tests' sources,
# with the flags of a configured build tree (its compile_commands.json).
# Any warning fails the run.
#
#   scripts/check-naming.sh BUILD_DIR            the product's sources
#   scripts/check-naming.sh BUILD_DIR --all      the product's and the tests'
#   scripts/check-naming.sh BUILD_DIR FILE...    just these (tests included)
#
# With no files named, every source file of the product (each folder with
# sources outside tests/, bench/ and the build trees) is checked, and through
# the ones that include them the project's headers, tests' and benchmarks'
# too. The tests' own .cpp files are added by --all (what the full run
# checks): clang-tidy parses each file whole, Qt's and GoogleTest's headers
# included, so they add about one and a half times the product's time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [ $# -lt 1 ]; then
  echo "usage: scripts/check-naming.sh BUILD_DIR [--all | FILE...]" >&2
  exit 2
fi
build=$1
shift
if [ ! -f "$build/compile_commands.json" ]; then
  echo "check-naming: no $build/compile_commands.json; configure that tree first" >&2
  exit 2
fi

# Every file the tree compiles, less what CMake, moc or uic generate in it.
compiled=$(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" |
  grep -E "^$root/[^/]+/" | grep -vE "^$root/build[^/]*/" | sort -u)
if [ "${1:-}" = --all ]; then
  mapfile -t files < <(grep -vE "^$root/bench/" <<<"$compiled")
elif [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(grep -vE "^$root/(tests|bench)/" <<<"$compiled")
fi
[ ${#files[@]} -gt 0 ] || exit 0
# Headers are checked in the project's own folders, through the files that
# include them.
folders=$(sed "s#^$root/##; s#/.*##" <<<"$compiled" | sort -u | paste -sd'|')

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log=$work/log
# The tests' precompiled header is GCC's, which clang cannot read: clang-tidy
# gets the tree's commands without it, and parses GoogleTest's header, which
# every test includes itself, as a build without it would.
sed 's# -Winvalid-pch -include [^ ]*/cmake_pch\.hxx##g' "$build/compile_commands.json" \
  >"$work/compile_commands.json"
status=0
printf '%s\0' "${files[@]}" |
  xargs -0 -P "$(nproc)" -n 1 clang-tidy -p "$work" --quiet \
    --header-filter="^$root/($folders)/" --warnings-as-errors='*' >"$log" 2>&1 || status=$?
# Each header is checked once per file that includes it: say each finding once.
grep -E '(warning|error):' "$log" | sort -u || true
if [ $status -ne 0 ]; then
  echo "check-naming: names off the style of .clang-tidy (or clang-tidy failed; see above)" >&2
  exit 1
fi
echo "check-naming: ${#files[@]} files, every name in style"
