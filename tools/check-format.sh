#!/usr/bin/env bash
# Checks that every C++ source of the tree follows .clang-format; lists the
# files that do not (run "tools/check-format.sh --fix" to rewrite them).
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=${CLANG_FORMAT:-clang-format-14}
mapfile -d '' files < <(find bench cmake console controls decoders diagnostics encoder network placement platform \
    packaging resources tests tools transmit -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if [ "${1:-}" = --fix ]; then
    "$formatter" -i "${files[@]}"
    exit 0
fi
# One run over every file; each place that differs is reported as
# "FILE:LINE:COL: error: code should be clang-formatted".
if ! report=$("$formatter" --dry-run --Werror "${files[@]}" 2>&1); then
    printf 'not formatted as .clang-format asks:\n' >&2
    printf '%s\n' "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/  \1/p' | uniq >&2
    exit 1
fi
echo "${#files[@]} files follow .clang-format"
