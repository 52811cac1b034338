#!/usr/bin/env bash
# The main job: installs what is missing, builds the library and runs a host
# program against it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
./build/default/orvenna_smoke_host ./build/default/libOrvennaDesigner.so
