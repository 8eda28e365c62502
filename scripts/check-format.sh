#!/usr/bin/env bash
# Checks that every C++ file of the project is laid out as .clang-format says; with --fix it
# rewrites the files that are not. The version is pinned: another clang-format release lays
# some constructs out differently, and the check must give the same answer everywhere.
set -euo pipefail
cd "$(dirname "$0")/.."
FORMAT=clang-format-14
command -v "$FORMAT" >/dev/null 2>&1 || bash scripts/install-deps.sh clang-format-14
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.h.in')
if [ "${1:-}" = "--fix" ]; then
  "$FORMAT" -i "${files[@]}"
else
  "$FORMAT" --dry-run -Werror "${files[@]}"
  echo "Layout checked: ${#files[@]} files as .clang-format says."
fi
