#!/usr/bin/env bash
# Every test of the Blender add-on: the headless ones (run_headless.sh, which builds
# the zip), then the one in a real window under Xvfb (run_window.sh). About two
# minutes in all.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
status=0
bash "$here/run_headless.sh" || status=1
ORVENNA_ADDON_ZIP="$(cd "$here/../.." && pwd)/build/blender/orvenna_blender.zip" bash "$here/run_window.sh" || status=1
exit $status
