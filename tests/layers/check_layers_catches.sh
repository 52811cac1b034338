#!/usr/bin/env bash
# The layer check itself: on a small tree of two floors it passes a downward include
# and fails an upward one, an include of an unlisted folder and an unlisted folder.
set -euo pipefail
check=$(dirname "$0")/check_layers.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src/low" "$tree/src/high"
printf '# floors\nlow\nhigh\n' >"$tree/src/layers.txt"
printf '#include "low/a.h"\n#include <vector>\n#include "local.h"\n' >"$tree/src/high/b.cpp"
printf '#include "low/a.h"\n' >"$tree/src/low/a.cpp"
bash "$check" "$tree" >/dev/null || { echo "a sound tree was refused"; exit 1; }

expect_refused() {
  if bash "$check" "$tree" >"$tree/out"; then
    echo "not refused: $1"
    exit 1
  fi
  grep -q "$2" "$tree/out" || { echo "no message naming $2 for: $1"; cat "$tree/out"; exit 1; }
}
printf '  #  include "high/b.h"\n' >"$tree/src/low/up.cpp"
expect_refused "an upward include" "low/up.cpp:1"
rm "$tree/src/low/up.cpp"
printf '#include "nowhere/c.h"\n' >"$tree/src/low/odd.h"
expect_refused "an include of an unlisted folder" "nowhere/c.h"
rm "$tree/src/low/odd.h"
mkdir "$tree/src/stray"
expect_refused "a folder missing from the list" "src/stray/"
echo "the layer check refuses every kind of upward reach"
