#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test:
#   1. clang-format over every source file, before anything is built,
#   2. the serial link, simulator and protocol tests under ThreadSanitizer,
#      and the window's hand-off to the reader,
#   3. the whole suite, window included, under AddressSanitizer,
#      UndefinedBehaviorSanitizer and LeakSanitizer,
#   4. the reply recogniser's fuzz target for a bounded time (when clang is there),
#   5. the Windows port layer, relayctl and their tests, cross-built with
#      mingw-w64 in build-mingw/ and run under Wine against the simulator,
#      in a private mount namespace (scripts/test-wine.sh),
#   6. the Debian package: built in build-package/ (Release, only what is
#      installed), validated, and its programs run from an unpacked copy,
#   7. the whole suite, window included, on Qt's offscreen platform (last, so
#      that CTest's summary closes the run).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

echo "== Format: every *.h and *.cpp as .clang-format wants it"
find . \( -path ./.git -o -path './build*' -o -path ./.cache \) -prune -o \
  -type f \( -name '*.h' -o -name '*.cpp' \) -print0 |
  xargs -0 -r clang-format --dry-run -Werror

scripts/build.sh

echo "== ThreadSanitizer: protocol, serial link, simulator"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRELAY_PANEL_GUI=OFF -DRELAY_PANEL_BENCH=OFF -DRELAY_PANEL_SANITIZE=thread >/dev/null
cmake --build build-tsan -j"$(nproc)"
# relayctl runs on one thread, so ThreadSanitizer has nothing to look at there.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j2 -LE relayctl

echo "== ThreadSanitizer: the window's hand-off to the reader, on Qt's offscreen platform"
# Only the hand-off's test program is built here: Qt itself is not built for
# the sanitizer, and what it hands from thread to thread is annotated in
# window/thread_sanitizer.h rather than suppressed.
cmake -S . -B build-tsan-gui -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRELAY_PANEL_BENCH=OFF -DRELAY_PANEL_SANITIZE=thread >/dev/null
cmake --build build-tsan-gui --target hand_off_test -j"$(nproc)"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan-gui --output-on-failure -R '^hand_off_test$'

echo "== AddressSanitizer, UndefinedBehaviorSanitizer, LeakSanitizer: the whole suite"
# Unoptimised: the instrumented tests build in a third of the time, and no
# memory access is optimised away from the checks.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DRELAY_PANEL_BENCH=OFF -DRELAY_PANEL_SANITIZE=address,undefined >/dev/null
cmake --build build-asan -j"$(nproc)"
# A leak fails the run; tests/lsan.supp may excuse only system libraries.
ASAN_OPTIONS="halt_on_error=1:detect_leaks=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
  ctest --test-dir build-asan --output-on-failure -j2

if command -v clang++ >/dev/null \
   && compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null; then
  echo "== Fuzzing the reply recogniser for ${FUZZ_SECONDS:-30} s"
  CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DRELAY_PANEL_GUI=OFF -DRELAY_PANEL_BENCH=OFF -DRELAY_PANEL_FUZZ=ON \
    -DRELAY_PANEL_SANITIZE=address,undefined >/dev/null
  cmake --build build-fuzz --target reply_recognizer_fuzz -j"$(nproc)"
  mkdir -p build-fuzz/corpus
  build-fuzz/tests/protocol/reply_recognizer_fuzz -max_total_time="${FUZZ_SECONDS:-30}" \
    -dict=tests/protocol/reply_frames.dict -print_final_stats=1 build-fuzz/corpus 2>&1 | tail -8
else
  echo "== Fuzzing skipped: clang's libFuzzer runtime is not installed"
fi

echo "== Windows port layer: cross-built, under Wine"
scripts/test-wine.sh

scripts/test-rigs.sh

echo "== Wayland: the panel under a headless weston"; scripts/test-wayland.sh build

echo "== Package: desktop entry, AppStream metadata, lintian, programs from an unpacked copy"
scripts/check-package.sh

echo "== Whole suite"
ctest --test-dir build --output-on-failure
