#!/usr/bin/env bash
# Installs what is missing, then configures and builds the panel, the
# simulator, the tests and the benchmarks in build/ (optimised, with debug
# information and Debian's build flags: scripts/release-flags.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
source scripts/release-flags.sh
cmake -S . -B build -G Ninja "${release_flags[@]}" >/dev/null
cmake --build build -j"$(nproc)"
