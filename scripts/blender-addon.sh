#!/usr/bin/env bash
# Builds the Blender add-on: build/blender/orvenna_blender.zip, installable from
# Blender's Preferences > Add-ons > Install. It holds the add-on (blender/orvenna_blender),
# the Python package (python/orvenna, in the add-on's vendor/ folder) and the Linux
# libraries it loads, libOrvennaDesigner and libOrvennaTracer of the default build (in
# lib/), which it builds first when they are missing or out of date.
# ORVENNA_JOBS sets the number of parallel build jobs (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ORVENNA_JOBS:-4}
if [ ! -f build/default/build.ninja ] && [ ! -f build/default/Makefile ]; then
  cmake --preset default >/dev/null
fi
cmake --build --preset default -j "$jobs" --target OrvennaDesigner OrvennaTracer >/dev/null

stage=build/blender/stage
rm -rf "$stage"
mkdir -p "$stage/orvenna_blender/vendor/orvenna" "$stage/orvenna_blender/lib"
cp blender/orvenna_blender/*.py "$stage/orvenna_blender/"
cp python/orvenna/*.py python/orvenna/py.typed "$stage/orvenna_blender/vendor/orvenna/"
# Plain copies under the SONAMEs (a zip holds no symbolic links).
cp -L build/default/libOrvennaDesigner.so.0 build/default/libOrvennaTracer.so.0 "$stage/orvenna_blender/lib/"
rm -f build/blender/orvenna_blender.zip
(cd "$stage" && python3 - <<'PY'
import os, zipfile
with zipfile.ZipFile("../orvenna_blender.zip", "w", zipfile.ZIP_DEFLATED) as archive:
    for folder, _, files in sorted(os.walk("orvenna_blender")):
        for name in sorted(files):
            path = os.path.join(folder, name)
            info = zipfile.ZipInfo.from_file(path, path)
            info.date_time = (1980, 1, 1, 0, 0, 0)
            with open(path, "rb") as file:
                archive.writestr(info, file.read(), zipfile.ZIP_DEFLATED)
PY
)
echo "build/blender/orvenna_blender.zip"
