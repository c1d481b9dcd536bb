#!/usr/bin/env bash
# Installs what is missing, builds Railvox and starts it. Only the program
# itself is built (tools/test.sh builds the tests and benchmarks).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target railvox
exec build/console/railvox "$@"
