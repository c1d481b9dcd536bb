#!/usr/bin/env bash
# Installs what is missing, builds Railvox and runs every test: the normal
# build, then all tests again under AddressSanitizer and UndefinedBehavior-
# Sanitizer, then the concurrency tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

jobs=$(nproc)
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON

echo "== build"
cmake -S . -B build -G Ninja -DRAILVOX_WERROR=$werror >/dev/null
cmake --build build -j "$jobs"
echo "== tests"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DRAILVOX_WERROR=$werror -DRAILVOX_SANITIZE=address,undefined >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE no-sanitizer

echo "== concurrency tests under ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DRAILVOX_WERROR=$werror -DRAILVOX_SANITIZE=thread >/dev/null
cmake --build build-tsan -j "$jobs" --target concurrency_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L concurrency
