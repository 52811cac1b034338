#!/usr/bin/env bash
# Readers for the export tests that Debian does not package: the Khronos glTF
# validator from npm, installed into a fixed folder outside the source tree. Also
# generates a locale with a decimal comma for the locale test. Installs only what
# is missing.
set -euo pipefail

# npm comes with some builds of nodejs; Debian's own package otherwise.
if ! command -v npm >/dev/null 2>&1; then
  $ORVENNA_AS_ROOT apt-get install -y -qq --no-install-recommends npm >/dev/null
fi

tools=/opt/orvenna-tools
validator_version=2.0.0-dev.3.10
if [ ! -f "$tools/gltf-validator/node_modules/gltf-validator/package.json" ] ||
   ! grep -q "\"version\": \"$validator_version\"" "$tools/gltf-validator/node_modules/gltf-validator/package.json"; then
  echo "Installing gltf-validator $validator_version into $tools/gltf-validator" >&2
  $ORVENNA_AS_ROOT mkdir -p "$tools/gltf-validator"
  $ORVENNA_AS_ROOT npm install --silent --no-audit --no-fund --prefix "$tools/gltf-validator" \
    "gltf-validator@$validator_version" >/dev/null
fi

if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  echo "Generating the de_DE.UTF-8 locale" >&2
  $ORVENNA_AS_ROOT localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
