#!/usr/bin/env bash
# Fails when a C or C++ source differs from what clang-format makes of it; the
# nearest .clang-format decides the style (the JUCE-side style at the top, the
# engine's own style in the engine's folders). Without arguments it checks
# every source under version control; with arguments, those files.
# `tools/check-format.sh --fix` rewrites the sources in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
if [ "${1:-}" = "--fix" ]; then fix=1; shift; fi

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h')
fi

if [ $fix -eq 1 ]; then
  clang-format -i "${files[@]}"
  exit 0
fi

if ! clang-format --dry-run -Werror "${files[@]}"; then
  echo "Misformatted sources (tools/check-format.sh --fix rewrites them)." >&2
  exit 1
fi
