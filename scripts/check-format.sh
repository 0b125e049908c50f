#!/usr/bin/env bash
# Checks that the project's C++ sources are formatted as .clang-format says, with Debian 12's clang-format
# (version 14; installed when missing): it names every file that differs and fails. With --fix it formats
# them in place instead.
#
#     scripts/check-format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
    '') fix=0 ;;
    --fix) fix=1 ;;
    *) echo "usage: scripts/check-format.sh [--fix]" >&2; exit 2 ;;
esac
scripts/install-packages.sh clang-format-14 git
format=clang-format-14

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if [ "$fix" -eq 1 ]; then
    "$format" -i -- "${files[@]}"
    exit 0
fi
differ=()
for file in "${files[@]}"; do
    "$format" --dry-run -Werror -- "$file" > /dev/null 2>&1 || differ+=("$file")
done
if [ ${#differ[@]} -gt 0 ]; then
    echo "Not formatted as .clang-format says (scripts/check-format.sh --fix formats them):" >&2
    printf '  %s\n' "${differ[@]}" >&2
    exit 1
fi
echo "All ${#files[@]} C++ files are formatted as .clang-format says."
