#!/usr/bin/env bash
# The page's packages for its build and tests (three, esbuild, puppeteer-core), from
# npm as web/package-lock.json pins them, into web/node_modules; only when missing or
# not matching the lock file.
set -euo pipefail
cd "$(dirname "$0")/../../web"
if ! command -v npm >/dev/null 2>&1; then
  $ORVENNA_AS_ROOT apt-get install -y -qq --no-install-recommends npm >/dev/null
fi
if [ ! -d node_modules ] || ! npm ls --silent >/dev/null 2>&1; then
  echo "Installing the page's npm packages (npm ci in web/)" >&2
  npm ci --silent --no-audit --no-fund
fi
