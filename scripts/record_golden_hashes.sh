#!/usr/bin/env bash
# Writes tests/data/golden_hashes.txt anew from the present code: the SHA-256 of the
# OBJ export (normals and colours) of every example sketch and of the sketches in
# tests/data/golden/, at the preview and at the final level. Run it deliberately,
# only when a change of the library's output is intended (and say so in the commit):
# the tests compare every later build with this file. It builds the default preset
# and runs the golden-hash tests (each sketch in a process of its own, as ctest runs
# them) with ORVENNA_GOLDEN_RECORD_DIR set, so that they write their hashes instead of
# comparing them.
# ORVENNA_JOBS: parallel build and test jobs (default 8).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ORVENNA_JOBS:-8}
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"

record=$(mktemp -d)
trap 'rm -rf "$record"' EXIT
ORVENNA_GOLDEN_RECORD_DIR="$record" ctest --preset default -j "$jobs" -R '^GoldenHashes\.' >&2
count=$(find "$record" -name '*.txt' | wc -l)
if [ "$count" -eq 0 ]; then
  echo "record_golden_hashes.sh: no sketch was recorded" >&2
  exit 1
fi
out=tests/data/golden_hashes.txt
{
  echo "# SHA-256 of the OBJ export (normals and colours) of each sketch at the preview and"
  echo "# at the final level. Written by scripts/record_golden_hashes.sh; do not edit by hand."
  cat "$record"/*.txt | LC_ALL=C sort
} >"$out.new"
mv "$out.new" "$out"
echo "wrote $out ($count sketches)" >&2
