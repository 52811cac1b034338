#!/usr/bin/env bash
# Runs the numerics probe of the Linux build and the one of the WebAssembly build
# (under node) and compares what they write, byte for byte: the results file (the
# library's floating-point code, pow and sqrt of the two C libraries, printf's %g) and
# the triangle dump.
#
#   compare_numerics.sh <linux probe> <wasm probe .cjs> <work folder>
set -euo pipefail
native=$1
wasm=$2
work=$3
if [ ! -x "$native" ]; then
  echo "the Linux probe $native is missing: build the default preset first"
  exit 1
fi
rm -rf "${work:?}"
mkdir -p "$work/linux" "$work/wasm"
TMPDIR=$work/linux "$native" "$work/linux-results.txt"
TMPDIR=$work/wasm node "$wasm" "$work/wasm-results.txt"
status=0
if cmp -s "$work/linux-results.txt" "$work/wasm-results.txt"; then
  echo "results: $(wc -l <"$work/linux-results.txt") lines, identical"
else
  echo "results differ (< Linux, > WebAssembly):"
  diff "$work/linux-results.txt" "$work/wasm-results.txt" || true
  status=1
fi
for dump in "$work/linux/su.txt" "$work/wasm/su.txt"; do
  if [ ! -s "$dump" ]; then
    echo "no triangle dump at $dump"
    exit 1
  fi
done
if cmp -s "$work/linux/su.txt" "$work/wasm/su.txt"; then
  echo "triangle dump: $(wc -l <"$work/linux/su.txt") lines, identical"
else
  echo "triangle dumps differ (< Linux, > WebAssembly):"
  diff "$work/linux/su.txt" "$work/wasm/su.txt" || true
  status=1
fi
exit $status
