#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (what CI runs):
#   1. clang-format over every source file, before anything is built,
#   2. the main tree build/, then beside the rest: the naming check
#      (scripts/check-naming.sh) over the product's and the tests' sources
#      with its flags, and the whole suite, window included, on Qt's
#      offscreen platform (its summary closes the run),
#   3. under ThreadSanitizer (build-tsan/): the protocol, serial link and
#      simulator tests, and the windows' hand-offs to the reader,
#   4. the whole suite, window included, under AddressSanitizer,
#      UndefinedBehaviorSanitizer and LeakSanitizer (build-asan/),
#   5. the reply recogniser's fuzz target for a bounded time (when clang is
#      there),
#   6. the Windows port layer, relayctl, relay-board-check and their tests,
#      cross-built with mingw-w64 in build-mingw/ and run under Wine against
#      the simulator,
#      in a private mount namespace (scripts/test-wine.sh), then the Windows
#      window, relay-panel.exe, driven under Wine on a virtual display
#      (scripts/test-wine-panel.sh), the Windows zip and installer
#      (scripts/package-windows.sh), and that installer under Wine
#      (scripts/test-wine-installer.sh),
#   7. the Debian package: built in build-package/ (Release, only what is
#      installed), validated, and its programs run from an unpacked copy,
#   8. the rigs that call relayctl (labgrid, pdudaemon, the Home Assistant,
#      LAVA and udev examples) or reach the board through relay-bridge and a
#      private mosquitto (labgrid's MQTT driver, the mosquitto and dashboard
#      examples) against the simulator (scripts/test-rigs.sh),
#      then relay-bridge through a private mosquitto (anonymous, password,
#      TLS) against the simulator (scripts/test-bridge.sh),
#   9. the panel under a headless Wayland compositor (scripts/test-wayland.sh).
# Stages that do not wait for each other run side by side: the main tree
# and the other trees' builds (one after the other, each on every core), and
# the suites and script stages as soon as what they run is built. Each
# stage's output is shown whole when it ends, and each one's time at the end.
# Every tree compiles through ccache (cmake/RelayPanelCcache.cmake), so a
# second run rebuilds little.
#
# Usage: scripts/test.sh [--quick]
#   --quick  the loop while changing things: the format check of the files
#            changed since the branch left main (committed or not), an
#            incremental build of build/, the suites of the rooms those
#            files are in (CTest labels: each test carries the rooms it is
#            built from), and the stages that run programs of those rooms
#            (Wine, rigs, bridge, Wayland); scripts, packaging/ and docs by
#            rules of their own, and every suite for a change it cannot
#            place.
set -euo pipefail
self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
cd "$(dirname "$0")/.."

usage() { sed -n 's/^# \{0,1\}//; 35,43p' "$0"; }

jobs=$(nproc)
# The suites mostly wait on terminals, timers and child processes.
test_jobs=$((jobs / 2 > 2 ? jobs / 2 : 2))
logs=build-logs

# -- Format: clang-format, then the naming check when the tree has one.
source_files() {
  find . \( -path ./.git -o -path './build*' -o -path ./.cache \) -prune -o \
    -type f \( -name '*.h' -o -name '*.cpp' \) -print
}

check_format() {
  [ $# -gt 0 ] || { echo "(no C++ file changed)"; return 0; }
  clang-format --dry-run -Werror "$@"
}

format_all() {
  echo "== Format: every *.h and *.cpp as .clang-format wants it"
  local files
  mapfile -t files < <(source_files)
  check_format "${files[@]}"
}

# Names as .clang-tidy states them, with the main tree's compile flags: the
# product's and the tests' sources in the full run, the changed ones in
# --quick.
check_naming() {
  echo "== Naming: clang-tidy's identifier check"
  scripts/check-naming.sh build "$@"
}

naming_all() {
  check_naming --all
}

# -- The main tree.
configure_main() {
  source scripts/release-flags.sh
  cmake -S . -B build -G Ninja "${release_flags[@]}" >/dev/null
}

build_main() {
  echo "== Main tree: the panel, the simulator, relayctl, the tests, the benchmarks"
  configure_main
  cmake --build build -j"$jobs"
}

whole_suite() {
  echo "== Whole suite"
  ctest --test-dir build --output-on-failure -j"$test_jobs" "$@"
}

# -- The sanitizer trees: every tree's tests run with the sanitizer's options.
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

# The tests' names as one regular expression for ctest -R.
names_pattern() {
  echo "^($(paste -sd'|'))\$"
}

# Builds in TREE only what the tests named on stdin run: each one's program,
# with what it links and depends on, and what a script test names
# (relay-tests.txt, written by cmake/RelayPanelRooms.cmake).
build_tests() {
  local tree=$1 targets=()
  mapfile -t targets < <(sort -u | join -t' ' - <(sort "$tree/relay-tests.txt") |
    cut -d' ' -s -f2- | tr ' ' '\n' | sed '/^$/d' | sort -u)
  [ ${#targets[@]} -gt 0 ] || return 0
  cmake --build "$tree" -j"$jobs" --target "${targets[@]}"
}

# ThreadSanitizer: the tests of the rooms with threads of their own, not
# those of relayctl (one thread), the console's or the window's (Qt itself
# is not built for the sanitizer) nor the package's; of the window, only the
# hand-off, whose crossing from thread to thread is annotated in
# window/qt/thread_sanitizer.h rather than suppressed.
tsan_tests_selected() {
  {
    test_names build-tsan -LE '^(tests/(relayctl|console|window|app)(/.*)?|packaging)$'
    test_names build-tsan -L '^hand_off$'
  } | sort -u
}

build_tsan() {
  echo "== ThreadSanitizer tree: protocol, serial link, simulator, the window's hand-off"
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRELAY_PANEL_WINDOW=qt \
    -DRELAY_PANEL_BENCH=OFF -DRELAY_PANEL_SANITIZE=thread >/dev/null
  tsan_tests_selected | build_tests build-tsan
}

tsan_tests() {
  echo "== ThreadSanitizer: protocol, serial link, simulator; the window's hand-off"
  env "${tsan_env[@]}" ctest --test-dir build-tsan --output-on-failure -j"$test_jobs" \
    -R "$(tsan_tests_selected | names_pattern)"
}

# Unoptimised: the instrumented tests build in a third of the time, and no
# memory access is optimised away from the checks. Every suite but the
# package's, which checks installed files rather than memory.
asan_tests_selected() {
  test_names build-asan -LE '^packaging$'
}

build_asan() {
  echo "== AddressSanitizer, UndefinedBehaviorSanitizer, LeakSanitizer tree: the whole suite"
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DRELAY_PANEL_BENCH=OFF -DRELAY_PANEL_SANITIZE=address,undefined >/dev/null
  asan_tests_selected | build_tests build-asan
}

asan_tests() {
  echo "== AddressSanitizer, UndefinedBehaviorSanitizer, LeakSanitizer: the whole suite"
  env "${asan_env[@]}" ctest --test-dir build-asan --output-on-failure -j"$test_jobs" \
    -R "$(asan_tests_selected | names_pattern)"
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

# -- The Windows tree and the script stages.
build_wine() {
  echo "== Windows tree: the port layer, relayctl, the window and their tests, cross-built"
  source scripts/wine-sandbox.sh
  if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    echo "(skipped: g++-mingw-w64-x86-64-posix is not installed; the Wine stage says why)"
    return 0
  fi
  wine_tree_configure build-mingw
  cmake --build build-mingw -j"$jobs"
}

wine() {
  echo "== Windows port layer: cross-built, under Wine"
  scripts/test-wine.sh
}

wine_panel() {
  echo "== Windows window: relay-panel.exe under Wine, driven on a virtual display"
  scripts/test-wine-panel.sh
}

windows_zip() {
  echo "== Windows release: the zip of relay-panel.exe and relayctl.exe"
  scripts/package-windows.sh
}

windows_installer() {
  echo "== Windows installer: installed and uninstalled silently under Wine"
  scripts/test-wine-installer.sh
}

package() {
  echo "== Package: desktop entry, AppStream metadata, lintian, programs from an unpacked copy"
  scripts/check-package.sh
}

rigs() {
  echo "== Rigs: labgrid, pdudaemon and the examples' contracts, through relayctl and relay-bridge"
  scripts/test-rigs.sh
}

bridge() {
  echo "== Bridge: relay-bridge through a private mosquitto against the simulator"
  scripts/test-bridge.sh
}

wayland() {
  echo "== Wayland: the panel under a headless weston"
  scripts/test-wayland.sh build
}

# -- Stages side by side. A stage is a function of this script, run as a
# process group of its own (so that a failure elsewhere can end all of it),
# its output in build-logs/NAME.log. It starts once every stage it waits for
# has ended well; a stage waited for that is not in the plan counts as
# ended. Suites and script stages run ahead of the compilers in the
# scheduler's eyes, where they may (as root), so that their waits stay as
# short as on an idle machine.
plan_names=()
declare -A plan_after=() plan_call=() plan_kind=() stage_state=() stage_pid=() stage_began=()
times=()

# plan NAME "STAGES WAITED FOR" build|test|idle FUNCTION [ARGUMENTS...]
# (test: ahead of the compilers; idle: behind them)
plan() {
  local name=$1
  ! planned "$name" || return 0
  plan_names+=("$name")
  plan_after[$name]=$2
  plan_kind[$name]=$3
  shift 3
  plan_call[$name]=$(printf '%q ' "$@")
}

planned() { [ -n "${plan_kind[$1]:-}" ]; }

ready() {
  local other
  for other in ${plan_after[$1]}; do
    ! planned "$other" || [ "${stage_state[$other]:-}" = ended ] || return 1
  done
}

start_stage() {
  local name=$1
  mkdir -p "$logs"
  stage_began[$name]=$SECONDS
  stage_state[$name]=running
  # shellcheck disable=SC2086 # the call is quoted by plan()
  eval setsid "$self" --stage "${plan_kind[$name]}" ${plan_call[$name]} >"$logs/$name.log" 2>&1 &
  stage_pid[$name]=$!
}

stop_running_stages() {
  local name
  for name in "${plan_names[@]}"; do
    if [ "${stage_state[$name]:-}" = running ]; then
      kill -TERM -- "-${stage_pid[$name]}" 2>/dev/null || true
      stage_state[$name]=stopped
    fi
  done
  wait 2>/dev/null || true
}

# Runs the plan; each stage's output is shown when it ends, but the
# `keep` stage's, which is shown last.
run_plan() {
  local keep=${1:-} name pid status running
  while :; do
    running=0
    for name in "${plan_names[@]}"; do
      if [ -z "${stage_state[$name]:-}" ] && ready "$name"; then
        start_stage "$name"
      fi
      [ "${stage_state[$name]:-}" != running ] || running=$((running + 1))
    done
    [ "$running" -gt 0 ] || break
    status=0
    wait -n -p pid || status=$?
    for name in "${plan_names[@]}"; do
      [ "${stage_pid[$name]:-}" = "$pid" ] && [ "${stage_state[$name]}" = running ] && break
    done
    stage_state[$name]=ended
    times+=("$name $((SECONDS - stage_began[$name])) s")
    if [ "$name" != "$keep" ] || [ "$status" -ne 0 ]; then
      cat "$logs/$name.log"
    fi
    if [ "$status" -ne 0 ]; then
      echo "== $name FAILED (status $status)" >&2
      stop_running_stages
      return "$status"
    fi
  done
  for name in "${plan_names[@]}"; do
    if [ -z "${stage_state[$name]:-}" ]; then
      echo "== $name never started: what it waits for did not run" >&2
      return 1
    fi
  done
  [ -z "$keep" ] || ! planned "$keep" || cat "$logs/$keep.log"
}

run_start=$SECONDS
print_times() {
  local status=$? joined
  stop_running_stages
  joined=$(printf '%s, ' "${times[@]}")
  echo "== Times: ${joined}total $((SECONDS - run_start)) s"
  [ "$status" -eq 0 ] || echo "== test.sh failed (status $status)" >&2
}

# The trees' other builds go one after the other, each on every core, in
# two lanes beside each other: the main tree, then the Windows release and
# the Windows tests' tree; the sanitizer trees, then the fuzz target. The
# trees whose stages take longest after them are built first. The naming
# check gives way to the compilers.
full_run() {
  plan format "" test format_all
  plan build "format" build build_main
  plan suite "build" test whole_suite
  plan naming "build" idle naming_all
  plan package "build" build package
  plan rigs "build" test rigs
  plan bridge "build" test bridge
  plan wayland "build" test wayland
  plan windows-zip "build" build windows_zip
  plan windows-installer "windows-zip" test windows_installer
  plan wine-build "windows-zip" build build_wine
  plan wine "wine-build build" test wine
  plan wine-panel "wine" test wine_panel
  plan asan-build "format" build build_asan
  plan asan "asan-build" test asan_tests
  plan tsan-build "asan-build" build build_tsan
  plan tsan "tsan-build" test tsan_tests
  if can_fuzz; then
    plan fuzz-build "tsan-build" build build_fuzz
    plan fuzz "fuzz-build" test fuzz
  else
    echo "== Fuzzing skipped: clang's libFuzzer runtime is not installed"
  fi
  run_plan suite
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

# What a changed file needs run, one word a line: "room ROOM" (the suites
# labelled ROOM, and the stages that run a program built from it), "stage
# NAME", "all" (a file this cannot place), or nothing (nothing to run).
# Scripts run their own stage; the rest is placed in the longest room of
# the trees that its path, less a leading tests/, starts with.
needs_of() {
  case $1 in
    *.md | docs/* | LICENSE | .gitignore | .editorconfig | .clang-format | .clang-tidy) ;;
    bench/*) ;;  # built, not tested
    scripts/test-wine.sh | tests/wine/wine_guard.sh) echo "stage wine" ;;
    scripts/wine-sandbox.sh) printf 'stage %s\n' wine wine-panel ;;
    scripts/test-wine-panel.sh | scripts/wine-window.sh) echo "stage wine-panel" ;;
    scripts/virtual-display.sh) printf 'stage %s\n' wine-panel suite ;;
    cmake/toolchain-mingw64.cmake)
      printf 'stage %s\n' wine wine-panel windows-zip windows-installer ;;
    packaging/windows/*) printf 'stage %s\n' wine-panel windows-zip windows-installer ;;
    scripts/package-windows.sh | scripts/test-wine-installer.sh)
      printf 'stage %s\n' windows-zip windows-installer ;;
    # Every example is installed, and the package's check holds that.
    packaging/examples/*) printf 'stage %s\n' rigs package ;;
    tests/rigs/* | scripts/test-rigs.sh) echo "stage rigs" ;;
    tests/support/bridge_parts.py) printf 'stage %s\n' rigs bridge ;;
    scripts/test-bridge.sh) echo "stage bridge" ;;
    scripts/test-wayland.sh) echo "stage wayland" ;;
    scripts/check-naming.sh) echo "stage naming" ;;
    packaging/* | scripts/package.sh | scripts/check-package.sh | scripts/check-man-pages.sh)
      printf '%s\n' "stage package" "room packaging" ;;
    *)
      local room
      room=$(room_of "$1")
      if [ -n "$room" ]; then echo "room $room"; else echo all; fi
      ;;
  esac
}

room_of() {
  local path=${1#tests/} room best=""
  for room in "${known_rooms[@]}"; do
    case $path in "$room"/*) [ ${#room} -le ${#best} ] || best=$room ;; esac
  done
  echo "$best"
}

# The rooms of TREE's programs named (relay-rooms/PROGRAM.txt), or of the
# whole tree with none named.
rooms_of_tree() {
  local tree=$1 program
  shift
  if [ $# -eq 0 ]; then
    cat "$tree/relay-rooms.txt" 2>/dev/null || true
  fi
  for program in "$@"; do
    cat "$tree/relay-rooms/$program.txt" 2>/dev/null || true
  done
}

# The Windows tree, configured as scripts/test-wine.sh does, so that its
# rooms are known; without the cross compiler, none are.
configure_windows_rooms() {
  source scripts/wine-sandbox.sh
  command -v x86_64-w64-mingw32-g++-posix >/dev/null || return 0
  if [ -f build-mingw/build.ninja ]; then
    ninja -C build-mingw build.ninja >/dev/null
  else
    wine_tree_configure build-mingw
  fi
}

quick_run() {
  local files=() sources=() needs file
  mapfile -t files < <(changed_files)
  echo "== Changed since main: ${#files[@]} file(s)"
  [ ${#files[@]} -eq 0 ] || printf '   %s\n' "${files[@]}"

  configure_main
  configure_windows_rooms
  mapfile -t known_rooms < <(sort -u build/relay-rooms.txt build-mingw/relay-rooms.txt 2>/dev/null)
  needs=$(for file in "${files[@]}"; do needs_of "$file"; done | sort -u)
  if grep -qx all <<<"$needs"; then
    needs=$(printf 'room %s\n' "${known_rooms[@]}")
  fi
  local rooms
  rooms=$(sed -n 's/^room //p' <<<"$needs")

  for file in "${files[@]}"; do
    case $file in *.h | *.cpp) sources+=("$file") ;; esac
  done
  # New rules apply to every file.
  if printf '%s\n' "${files[@]}" | grep -qx -e .clang-format -e .clang-tidy; then
    mapfile -t sources < <(source_files)
  fi
  plan format "" test check_format "${sources[@]}"
  plan build "format" build build_main

  # Headers are checked through the files that include them, in the full
  # run; a source this tree does not compile (Windows's) has no flags here.
  local cpp_files=()
  for file in "${sources[@]}"; do
    case $file in
      *.cpp) grep -qF "\"file\": \"$PWD/${file#./}\"" build/compile_commands.json &&
        cpp_files+=("$file") ;;
    esac
  done
  if grep -qx "stage naming" <<<"$needs"; then
    plan naming "build" build naming_all
  elif [ ${#cpp_files[@]} -gt 0 ]; then
    plan naming "build" build check_naming "${cpp_files[@]}"
  fi

  local labels
  labels=$(paste -sd'|' <<<"$rooms")
  if [ -n "$labels" ] && [ -n "$(test_names build -L "^($labels)\$")" ]; then
    echo "== Suites of the rooms: ${labels//|/, }"
    plan suite "build" test whole_suite -L "^($labels)\$"
  elif grep -qx "stage suite" <<<"$needs"; then
    plan suite "build" test whole_suite
  else
    echo "== No suite is affected"
  fi

  # A stage runs for a room that the programs it runs are built from.
  stage_needed() {
    local stage=$1
    shift
    grep -qx "stage $stage" <<<"$needs" && return 0
    [ -n "$rooms" ] && "$@" | grep -qxF -f <(echo "$rooms")
  }
  if stage_needed wine rooms_of_tree build-mingw || stage_needed wine rooms_of_tree build relay-board-sim; then
    plan wine-build "format" build build_wine
    plan wine "wine-build build" test wine
  fi
  if stage_needed wine-panel rooms_of_tree build-mingw relay-panel relayctl ||
    stage_needed wine-panel rooms_of_tree build wine_board; then
    plan wine-build "format" build build_wine
    plan wine-panel "wine-build build wine" test wine_panel
  fi
  if stage_needed windows-zip false; then
    plan windows-zip "format" build windows_zip
  fi
  if stage_needed windows-installer false; then
    plan windows-installer "windows-zip" test windows_installer
  fi
  if stage_needed package false; then
    plan package "build" build package
  fi
  if stage_needed rigs rooms_of_tree build relayctl relay-board-sim relay-bridge; then
    plan rigs "build" test rigs
  fi
  if stage_needed bridge rooms_of_tree build relay-bridge relayctl relay-board-sim; then
    plan bridge "build" test bridge
  fi
  if stage_needed wayland rooms_of_tree build panel_wayland_child relayctl relay-board-sim; then
    plan wayland "build" test wayland
  fi
  run_plan
}

# One stage, as run_plan starts it: its kind, then its function and arguments.
run_one_stage() {
  local kind=$1
  shift
  if [ "$kind" = test ] && [ "$(id -u)" -eq 0 ]; then
    renice -n -5 -p $$ >/dev/null 2>&1 || true
  elif [ "$kind" = idle ]; then
    renice -n 10 -p $$ >/dev/null 2>&1 || true
  fi
  "$@"
}

if [ "${1:-}" = --stage ]; then
  shift
  run_one_stage "$@"
  exit
fi

quick=false
for arg in "$@"; do
  case $arg in
    --quick) quick=true ;;
    -h | --help) usage; exit 0 ;;
    *) echo "test.sh: unknown argument '$arg'" >&2; usage >&2; exit 2 ;;
  esac
done

trap print_times EXIT
scripts/install-deps.sh
if $quick; then
  quick_run
else
  full_run
fi
