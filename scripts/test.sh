#!/usr/bin/env bash
# Runs the whole test suite: installs what is missing, then builds and tests the
# normal configuration, the AddressSanitizer + UndefinedBehaviorSanitizer one (with
# the allocation-failure session), the fuzz targets (clang, each run for a short fixed
# time from its seed corpus; any finding fails), the threaded paths under
# ThreadSanitizer (gcc: cancelling and progress from another thread) and the 32-bit
# Windows cross-build,
# whose tests run under Wine. The Windows build comes last: it compares its numerics
# with those of the normal build. Then the WebAssembly build (the wasm preset): the
# module under node's test runner and the page in headless Chromium, compared with
# the normal build's outputs; then the Blender add-on's tests (blender/tests/run.sh:
# headless, and in a real window under Xvfb).
# ORVENNA_JOBS sets the number of parallel jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=${ORVENNA_JOBS:-$(nproc)}
status=0
for preset in default asan fuzz tsan windows wasm; do
  echo "== $preset build" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  if ! ctest --preset "$preset" -j "$jobs"; then
    status=1
  fi
done
echo "== blender add-on" >&2
if ! bash blender/tests/run.sh; then
  status=1
fi
exit $status
