#!/usr/bin/env bash
# Configures build-run/ and builds there only the programs an operator runs,
# the panel and the simulator: optimised, with Debian's build flags
# (scripts/release-flags.sh), without the tests and the benchmarks, so that
# none of their packages is needed (scripts/install-deps.sh --run is enough).
# Its compiles and build/'s are ccache's hits for each other.
# Used by scripts/run.sh and scripts/screenshot.sh; installs nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/release-flags.sh
cmake -S . -B build-run -G Ninja "${release_flags[@]}" \
  -DRELAY_PANEL_TESTS=OFF -DRELAY_PANEL_BENCH=OFF >/dev/null
cmake --build build-run -j"$(nproc)" --target relay-panel relay-board-sim
