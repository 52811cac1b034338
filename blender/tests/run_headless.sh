#!/usr/bin/env bash
# The add-on's headless tests: builds the zip (scripts/blender-addon.sh), installs it
# into a temporary BLENDER_USER_SCRIPTS, then runs each test script in its own
# `blender -b --factory-startup --python-exit-code 1` process. Every example is
# imported in a process of its own: the library's random sequence runs on across a
# process, so only a first build matches `orvenna export` number for number.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/orvenna-blender-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
zip=$(bash "$root/scripts/blender-addon.sh" | tail -1)
# The reference meshes come from the command-line host of the same build.
(cd "$root" && cmake --build --preset default -j "${ORVENNA_JOBS:-4}" --target orvenna >/dev/null)
export ORVENNA_ADDON_ZIP="$root/$zip"
export BLENDER_USER_SCRIPTS="$work/scripts"
export ORVENNA_CLI="$root/build/default/orvenna"
export ORVENNA_EXAMPLES="$root/examples"
export ORVENNA_WORK="$work"
status=0

run() { # name, blender arguments...
  local name=$1
  shift
  if blender -b --factory-startup --python-exit-code 1 "$@" >"$work/$name.log" 2>&1; then
    echo "pass  $name"
  else
    echo "FAIL  $name (log follows)"
    grep -v '^$' "$work/$name.log" | tail -40
    status=1
  fi
}

run install --python "$here/test_install.py"
for sketch in "$root"/examples/*.json; do
  name=$(basename "$sketch" .json)
  "$ORVENNA_CLI" export "$sketch" -o "$work/$name.ply" --final --binary >/dev/null
  save=""
  [ "$name" = groups ] && save="$work/$name.blend"
  ORVENNA_EXAMPLE="$sketch" ORVENNA_REFERENCE="$work/$name.ply" ORVENNA_SAVE="$save" \
    run "example-$name" --python "$here/test_example.py"
done
run reopen "$work/groups.blend" --python "$here/test_reopen.py"
[ -f "$here/test_operations.py" ] && run operations --python "$here/test_operations.py"
exit $status
