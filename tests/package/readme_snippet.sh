#!/usr/bin/env bash
# Prints the code block of the README that follows the line "<!-- snippet: NAME -->",
# so that the tests build and run exactly what the README shows. Fails when the
# README has no such block.
#
#   readme_snippet.sh <README.md> <name>
set -euo pipefail
readme=$1
name=$2
text=$(awk -v marker="<!-- snippet: $name -->" '
  $0 == marker { wanted = 1; next }
  wanted && /^```/ { if (inside) exit; inside = 1; next }
  inside { print }
' "$readme")
if [ -z "$text" ]; then
  echo "the README has no code block marked <!-- snippet: $name -->" >&2
  exit 1
fi
printf '%s\n' "$text"
