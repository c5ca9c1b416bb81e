#!/usr/bin/env bash
# Builds and runs the whole test suite under AddressSanitizer (with LeakSanitizer)
# and UndefinedBehaviorSanitizer; any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ASAN_BUILD:-build-asan}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all" \
  -DQUILLANE_BENCH=OFF -DQUILLANE_HARDENING=OFF >/dev/null
cmake --build "$build"
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan-qt.supp:print_suppressions=0
ctest --test-dir "$build" --output-on-failure -j2 -E '^package'
