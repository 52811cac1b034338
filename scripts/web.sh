#!/usr/bin/env bash
# Builds the studio page and serves it at http://127.0.0.1:8080/ (PORT sets another
# port): the WebAssembly module (the wasm preset), the page's packages (npm ci, from
# web/package-lock.json) and the page itself (web/build.mjs), all into build/web.
#   bash scripts/web.sh           build, then serve until Ctrl+C
#   bash scripts/web.sh --build   build only
# ORVENNA_JOBS: parallel build jobs (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
jobs=${ORVENNA_JOBS:-4}
cmake --preset wasm >/dev/null
cmake --build --preset wasm -j "$jobs" --target orvenna_web_module
(cd web && { [ -d node_modules ] && npm ls --silent >/dev/null 2>&1 || npm ci --silent --no-audit --no-fund; })
node web/build.mjs
if [ "${1:-}" = "--build" ]; then
  exit 0
fi
exec node web/serve.mjs build/web "${PORT:-8080}"
