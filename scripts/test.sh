#!/usr/bin/env bash
# Runs the whole test suite: installs what is missing, then builds and tests the
# normal configuration and the AddressSanitizer + UndefinedBehaviorSanitizer one.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
status=0
for preset in default asan; do
  echo "== $preset build" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  if ! ctest --preset "$preset" -j "$jobs"; then
    status=1
  fi
done
exit $status
