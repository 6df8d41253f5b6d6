#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (what CI runs):
#   1. clang-format over every source file, before anything is built,
#   2. the main tree build/ (scripts/build.sh), then the naming check
#      (scripts/check-naming.sh) over the product's sources with its flags,
#   3. under ThreadSanitizer (build-tsan/): the protocol, serial link and
#      simulator tests, and the window's hand-off to the reader,
#   4. the whole suite, window included, under AddressSanitizer,
#      UndefinedBehaviorSanitizer and LeakSanitizer (build-asan/),
#   5. the reply recogniser's fuzz target for a bounded time (when clang is
#      there), beside the Windows stage's cross build,
#   6. the Windows port layer, relayctl and their tests, cross-built with
#      mingw-w64 in build-mingw/ and run under Wine against the simulator,
#      in a private mount namespace (scripts/test-wine.sh), then the Windows
#      window, relay-panel.exe, driven under Wine on a virtual display
#      (scripts/test-wine-panel.sh), the Windows zip and installer
#      (scripts/package-windows.sh), and that installer under Wine
#      (scripts/test-wine-installer.sh),
#   7. the Debian package: built in build-package/ (Release, only what is
#      installed), validated, and its programs run from an unpacked copy,
#   8. the rigs that call relayctl (labgrid, pdudaemon, the Home Assistant,
#      LAVA and udev examples) against the simulator (scripts/test-rigs.sh),
#      then relay-bridge through a private mosquitto (anonymous, password,
#      TLS) against the simulator (scripts/test-bridge.sh),
#   9. the panel under a headless Wayland compositor (scripts/test-wayland.sh),
#  10. the whole suite, window included, on Qt's offscreen platform (its
#      summary closes the run).
# Each stage's time is printed at the end. Every tree compiles through ccache
# (cmake/RelayPanelCcache.cmake), so a second run rebuilds little.
#
# Usage: scripts/test.sh [--quick]
#   --quick  the loop while changing things: the format check of the files
#            changed since the branch left main (committed or not), an
#            incremental build of build/, and the suites those changes can
#            affect (every suite for a change it cannot place), and the
#            Wine, Windows window or package stage for a change to the
#            Windows layer or to packaging/ alone.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { sed -n 's/^# \{0,1\}//; 31,37p' "$0"; }
quick=false
for arg in "$@"; do
  case $arg in
    --quick) quick=true ;;
    -h | --help) usage; exit 0 ;;
    *) echo "test.sh: unknown argument '$arg'" >&2; usage >&2; exit 2 ;;
  esac
done

# -- Stage times: "stage NAME" closes the running stage and opens the next.
times=()
stage_name=""
stage_start=$SECONDS
stage() {
  [ -z "$stage_name" ] || times+=("$stage_name $((SECONDS - stage_start)) s")
  stage_name=$1
  stage_start=$SECONDS
}
run_start=$SECONDS
print_times() {
  local status=$? joined
  if [ -n "${bg_pid:-}" ]; then  # a failure left a suite running beside it
    pkill -P "$bg_pid" 2>/dev/null || true
  fi
  stage ""
  joined=$(printf '%s, ' "${times[@]}")
  echo "== Times: ${joined}total $((SECONDS - run_start)) s"
  [ "$status" -eq 0 ] || echo "== test.sh failed (status $status) in its last stage timed" >&2
}
trap print_times EXIT

jobs=$(nproc)
[ "$jobs" -le 2 ] || jobs=2  # a shared machine: see the README

# -- Format: clang-format, then the naming check when the tree has one.
source_files() {
  find . \( -path ./.git -o -path './build*' -o -path ./.cache \) -prune -o \
    -type f \( -name '*.h' -o -name '*.cpp' \) -print
}

check_format() {
  [ $# -gt 0 ] || { echo "(no C++ file changed)"; return 0; }
  clang-format --dry-run -Werror "$@"
}

# Names as .clang-tidy states them, with the main tree's compile flags: the
# product's sources in the full run, the changed sources in --quick.
check_naming() {
  echo "== Naming: clang-tidy's identifier check"
  scripts/check-naming.sh build "$@"
}

# -- The suites: every tree's tests run with the sanitizer's options.
tsan_env=(TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1")
# A leak fails the run; tests/lsan.supp may excuse only system libraries.
asan_env=(ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0")

# The tests of a configured tree that the arguments select (ctest's -L, -LE,
# -R ...), one name a line.
test_names() {
  local tree=$1
  shift
  ctest --test-dir "$tree" -N "$@" | sed -n 's/^ *Test *#[0-9]*: //p'
}

# Builds in TREE only the programs of the tests named on stdin (with what
# they depend on), not the rest of the tree.
build_tests() {
  local tree=$1 targets=() name
  local known
  known=$(ninja -C "$tree" -t targets all | sed 's/: .*//')
  while read -r name; do
    grep -qxF "$name" <<<"$known" && targets+=("$name")
  done
  cmake --build "$tree" -j"$jobs" --target "${targets[@]}"
}

# -- Test runs beside the builds. A tree's suite runs while the next tree
# compiles: the tests mostly wait on terminals, timers and child processes,
# and the compiler takes what they leave of the two cores. Where it may (as
# root), the suite runs ahead of the compiler in the scheduler's eyes, so its
# waits stay as short as on an idle machine. One suite runs at a time; each
# one's output is shown whole when it ends.
logs=build-logs
bg_pid=""
bg_name=""
start_tests() {
  finish_tests
  bg_name=$1
  shift
  mkdir -p "$logs"
  (
    start=$SECONDS
    status=0
    [ "$(id -u)" -ne 0 ] || renice -n -5 -p "$BASHPID" >/dev/null 2>&1 || true
    "$@" >"$logs/$bg_name.log" 2>&1 || status=$?
    echo "$((SECONDS - start))" >"$logs/$bg_name.seconds"
    exit "$status"
  ) &
  bg_pid=$!
}

# Waits for the suite running beside the builds, if any, and shows its output
# (the main tree's is kept for the end of the run).
finish_tests() {
  [ -n "$bg_pid" ] || return 0
  local status=0
  wait "$bg_pid" || status=$?
  bg_pid=""
  times+=("$bg_name $(cat "$logs/$bg_name.seconds") s")
  if [ "$bg_name" != suite ] || [ "$status" -ne 0 ]; then
    cat "$logs/$bg_name.log"
  fi
  if [ "$status" -ne 0 ]; then
    echo "== $bg_name FAILED (status $status)" >&2
    exit "$status"
  fi
}


tsan_tests() {
  echo "== ThreadSanitizer: protocol, serial link, simulator; the window's hand-off to the reader"
  env "${tsan_env[@]}" ctest --test-dir build-tsan --output-on-failure -j2 -R "$tsan_selection"
}

# One tree, window included, of which only the tests that run under the
# sanitizer are built. Qt itself is not built for the sanitizer, so of the
# window only the hand-off is tested, and what it hands from thread to thread
# is annotated in window/qt/thread_sanitizer.h rather than suppressed. relayctl
# runs on one thread, so ThreadSanitizer has nothing to look at there.
build_tsan() {
  echo "== ThreadSanitizer tree: protocol, serial link, simulator, the window's hand-off"
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRELAY_PANEL_WINDOW=qt \
    -DRELAY_PANEL_BENCH=OFF -DRELAY_PANEL_SANITIZE=thread >/dev/null
  local names
  names=$({
    test_names build-tsan -LE '^(relayctl|window|console)$'
    test_names build-tsan -L '^hand_off$'
  } | sort -u)
  tsan_selection="^($(paste -sd'|' <<<"$names"))\$"
  build_tests build-tsan <<<"$names"
}

# Unoptimised: the instrumented tests build in a third of the time, and no
# memory access is optimised away from the checks.
build_asan() {
  echo "== AddressSanitizer, UndefinedBehaviorSanitizer, LeakSanitizer tree: the whole suite"
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DRELAY_PANEL_BENCH=OFF -DRELAY_PANEL_SANITIZE=address,undefined >/dev/null
  cmake --build build-asan -j"$jobs"
}

asan_tests() {
  echo "== AddressSanitizer, UndefinedBehaviorSanitizer, LeakSanitizer: the whole suite"
  env "${asan_env[@]}" ctest --test-dir build-asan --output-on-failure -j2
}

can_fuzz() {
  command -v clang++ >/dev/null &&
    compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null
}

build_fuzz() {
  echo "== Fuzzing: building the reply recogniser's fuzz target"
  CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DRELAY_PANEL_WINDOW=none -DRELAY_PANEL_BENCH=OFF -DRELAY_PANEL_FUZZ=ON \
    -DRELAY_PANEL_SANITIZE=address,undefined >/dev/null
  cmake --build build-fuzz --target reply_recognizer_fuzz -j"$jobs"
}

fuzz() {
  local seconds=${FUZZ_SECONDS:-30}
  echo "== Fuzzing the reply recogniser for $seconds s"
  mkdir -p build-fuzz/corpus
  local status=0
  build-fuzz/tests/protocol/reply_recognizer_fuzz -max_total_time="$seconds" \
    -dict=tests/protocol/reply_frames.dict -print_final_stats=1 build-fuzz/corpus \
    >build-fuzz/fuzz.log 2>&1 || status=$?
  tail -8 build-fuzz/fuzz.log
  return "$status"
}

whole_suite() {
  echo "== Whole suite"
  ctest --test-dir build --output-on-failure "$@"
}

# Stage names are what the closing line of times shows; a suite that ran
# beside a build is timed on its own.
full_run() {
  stage format
  echo "== Format: every *.h and *.cpp as .clang-format wants it"
  local files
  mapfile -t files < <(source_files)
  check_format "${files[@]}"

  stage build
  scripts/build.sh
  start_tests suite whole_suite -j2

  stage naming
  check_naming

  stage tsan-build
  build_tsan
  start_tests tsan tsan_tests

  stage asan-build
  build_asan
  start_tests asan asan_tests

  if can_fuzz; then
    stage fuzz-build
    build_fuzz
    start_tests fuzz fuzz
  else
    echo "== Fuzzing skipped: clang's libFuzzer runtime is not installed"
  fi

  stage package
  echo "== Package: desktop entry, AppStream metadata, lintian, programs from an unpacked copy"
  scripts/check-package.sh

  stage wine
  echo "== Windows port layer: cross-built, under Wine"
  scripts/test-wine.sh

  stage wine-panel
  echo "== Windows window: relay-panel.exe under Wine, driven on a virtual display"
  scripts/test-wine-panel.sh

  stage windows-zip
  echo "== Windows release: the zip of relay-panel.exe and relayctl.exe"
  scripts/package-windows.sh

  stage windows-installer
  echo "== Windows installer: installed and uninstalled silently under Wine"
  scripts/test-wine-installer.sh

  stage rigs
  echo "== Rigs: labgrid, pdudaemon and the examples' contracts through relayctl"
  scripts/test-rigs.sh

  stage bridge
  echo "== Bridge: relay-bridge through a private mosquitto against the simulator"
  scripts/test-bridge.sh

  stage wayland
  echo "== Wayland: the panel under a headless weston"
  scripts/test-wayland.sh build

  stage waiting
  finish_tests
  stage ""
  cat "$logs/suite.log"
}

# -- The quick loop.

# The files changed since this branch left main, committed or not, that still
# exist; with no main to compare with, those changed since HEAD.
changed_files() {
  local base=HEAD ref
  for ref in main origin/main; do
    if git rev-parse -q --verify "$ref^{commit}" >/dev/null; then
      base=$(git merge-base "$ref" HEAD)
      break
    fi
  done
  {
    git diff --name-only "$base"
    git ls-files --others --exclude-standard
  } | sort -u | while read -r file; do [ -f "$file" ] && echo "$file"; done
}

# The CTest labels whose tests a changed file can affect, or "all". A layer's
# change reaches every layer above it and every test that links it
# (app -> window -> serial -> protocol; relayctl and the panel link share/;
# the tests' helpers link the simulator, serial/ and share/); a file this
# cannot place runs everything.
labels_for() {
  case $1 in
    *.md | docs/* | LICENSE | .gitignore | .editorconfig | .clang-format | .clang-tidy) ;;
    bench/*) ;;  # built, not tested
    protocol/*) echo all ;;
    */win32/* | scripts/wine-sandbox.sh | cmake/toolchain-mingw64.cmake)
      printf '%s\n' wine wine-panel ;;
    scripts/test-wine.sh) echo wine ;;
    scripts/test-wine-panel.sh | scripts/wine-window.sh | tests/wine/*) echo wine-panel ;;
    packaging/windows/*) printf '%s\n' wine-panel windows-zip ;;
    scripts/package-windows.sh | scripts/test-wine-installer.sh) echo windows-zip ;;
    serial/* | os/* | sim/* | tests/support/*) echo all ;;
    relayctl/*) printf '%s\n' relayctl share board_check ;;
    board_check/* | tests/board_check/*) echo board_check ;;
    tests/relayctl/*) echo relayctl ;;
    share/*) printf '%s\n' share relayctl window bridge board_check ;;
    bridge/* | tests/bridge/* | scripts/test-bridge.sh) echo bridge ;;
    text/* | tests/text/*) printf '%s\n' text relayctl bridge board_check ;;
    tests/share/*) echo share ;;
    packaging/examples/* | tests/rigs/* | scripts/test-rigs.sh) echo rigs ;;
    scripts/test-wayland.sh | tests/app/qt/panel_wayland_child.cpp) echo wayland ;;
    panel/* | tests/panel/*) printf '%s\n' panel window wine ;;
    console/* | tests/console/*) printf '%s\n' console window wine wine-panel ;;
    window/qt/console/* | tests/window/qt/console/*) printf '%s\n' console window ;;
    window/* | app/* | tests/window/* | tests/app/*) echo window ;;
    tests/protocol/*) echo protocol ;;
    tests/serial/*) echo serial ;;
    tests/sim/*) echo sim ;;
    packaging/* | scripts/package.sh | scripts/check-package.sh | scripts/check-man-pages.sh)
      echo package ;;
    scripts/virtual-display.sh) printf '%s\n' window wine-panel ;;
    *) echo all ;;
  esac
}

quick_run() {
  local files=() sources=() labels
  mapfile -t files < <(changed_files)
  echo "== Changed since main: ${#files[@]} file(s)"
  printf '   %s\n' "${files[@]}"

  stage format
  echo "== Format: the changed *.h and *.cpp"
  local file
  for file in "${files[@]}"; do
    case $file in *.h | *.cpp) sources+=("$file") ;; esac
  done
  # New rules apply to every file.
  if printf '%s\n' "${files[@]}" | grep -qx -e .clang-format -e .clang-tidy; then
    mapfile -t sources < <(source_files)
  fi
  check_format "${sources[@]}"

  stage build
  scripts/build.sh

  # Headers are checked through the files that include them, in the full
  # run; a source this tree does not compile (Windows's) has no flags here.
  local cpp_files=()
  for file in "${sources[@]}"; do
    case $file in
      *.cpp) grep -qF "\"file\": \"$PWD/${file#./}\"" build/compile_commands.json &&
        cpp_files+=("$file") ;;
    esac
  done
  if [ ${#cpp_files[@]} -gt 0 ]; then
    stage naming
    check_naming "${cpp_files[@]}"
  fi

  stage suite
  labels=$(for file in "${files[@]}"; do labels_for "$file"; done | sort -u)
  if grep -qx all <<<"$labels"; then
    whole_suite -j2
  else
    local suites
    suites=$(grep -vx -e wine -e wine-panel -e windows-zip -e package -e rigs -e wayland <<<"$labels" |
      paste -sd'|')
    if [ -n "$suites" ]; then
      echo "== Suites labelled: ${suites//|/, }"
      whole_suite -j2 -L "^($suites)\$"
    else
      echo "== No suite is affected"
    fi
  fi
  # Files of the Windows layer alone, or of the package alone, are tested by
  # those stages; the rest reach them only through the main tree's suites.
  if grep -qx wine <<<"$labels"; then
    stage wine
    scripts/test-wine.sh
  fi
  if grep -qx wine-panel <<<"$labels"; then
    stage wine-panel
    scripts/test-wine-panel.sh
  fi
  if grep -qx windows-zip <<<"$labels"; then
    stage windows-zip
    scripts/package-windows.sh
    stage windows-installer
    scripts/test-wine-installer.sh
  fi
  if grep -qx package <<<"$labels"; then
    stage package
    scripts/check-package.sh
  fi
  if grep -qx rigs <<<"$labels"; then
    stage rigs
    scripts/test-rigs.sh
  fi
  if grep -qx bridge <<<"$labels"; then
    stage bridge
    scripts/test-bridge.sh
  fi
  if grep -qx wayland <<<"$labels"; then
    stage wayland
    scripts/test-wayland.sh build
  fi
}

scripts/install-deps.sh
if $quick; then
  quick_run
else
  full_run
fi
