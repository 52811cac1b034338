#!/usr/bin/env bash
# Compares the functions declared with ORVENNA_API in the header with the dynamic
# symbols the shared library defines. Prints both differences and fails on any.
set -euo pipefail
header=$1
library=$2
declared=$(grep -E '^ORVENNA_API' "$header" | sed -E 's/\(.*//; s/.*[ *]([A-Za-z_][A-Za-z0-9_]*)$/\1/' | sort -u)
exported=$(nm -D --defined-only "$library" | awk '$2 ~ /^[TtWiV]$/ {print $3}' | sed 's/@.*//' | sort -u)
missing=$(comm -23 <(echo "$declared") <(echo "$exported"))
extra=$(comm -13 <(echo "$declared") <(echo "$exported"))
if [ -n "$missing" ] || [ -n "$extra" ]; then
  echo "declared but not exported: ${missing:-none}"
  echo "exported but not declared: ${extra:-none}"
  exit 1
fi
echo "$(echo "$declared" | wc -l) exported functions match the header"
