#!/usr/bin/env bash
# Installs what is missing, builds Railvox and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"
exec build/console/railvox "$@"
