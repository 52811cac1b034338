#!/usr/bin/env bash
# The main job: installs what is missing, builds the library and the command-line
# host `orvenna`, renders every example sketch into out/ (cartoon and lit PNG
# pictures of the final surfaces) and exports each as glTF binary (.glb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
orvenna=./build/default/orvenna
mkdir -p out
for sketch in examples/*.json; do
  name=$(basename "$sketch" .json)
  for style in cartoon lit; do
    "$orvenna" render "$sketch" -o "out/$name-$style.png" --style "$style" --size 512x512 --final
  done
  "$orvenna" export "$sketch" -o "out/$name.glb" --final
done
echo "The pictures and meshes are in $(pwd)/out:"
ls -1 out
