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
bad=()
for f in "${files[@]}"; do
    "$formatter" --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -ne 0 ]; then
    printf 'not formatted as .clang-format asks:\n' >&2
    printf '  %s\n' "${bad[@]}" >&2
    exit 1
fi
echo "${#files[@]} files follow .clang-format"
