#!/usr/bin/env bash
# The add-on in a real Blender window: starts Xvfb (software OpenGL, Mesa llvmpipe),
# Blender with window_test.py, and plays the person with xdotool: drags two outlines
# in the viewport (press, moves, release), presses Ctrl+Z, lets Build final run, then
# starts a heavy build and presses Esc. Screenshots go to $ORVENNA_SHOTS (default: a
# temporary folder, removed afterwards) for a person to look at; window_test.py reads
# the solid's colour in them where its centre is drawn (ImageMagick's convert).
# Needs the add-on installed in $BLENDER_USER_SCRIPTS (run_headless.sh's install step,
# or ORVENNA_ADDON_ZIP given: it is installed here first).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/orvenna-blender-window.XXXXXX")
cleanup() {
  [ -n "${blender_pid:-}" ] && kill "$blender_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
shots=${ORVENNA_SHOTS:-$work/shots}
mkdir -p "$shots"
export ORVENNA_SHOT_FOLDER="$shots"
export ORVENNA_WORK="$work"
if [ -z "${BLENDER_USER_SCRIPTS:-}" ]; then
  export BLENDER_USER_SCRIPTS="$work/scripts"
fi
if [ -n "${ORVENNA_ADDON_ZIP:-}" ]; then
  blender -b --factory-startup --python-exit-code 1 --python "$here/test_install.py" >"$work/install.log" 2>&1 ||
    { echo "FAIL  window: installing the add-on"; tail -20 "$work/install.log"; exit 1; }
fi

# A free display, chosen by Xvfb itself.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"
export LIBGL_ALWAYS_SOFTWARE=1

blender --factory-startup --window-geometry 0 0 1280 800 --python-exit-code 1 \
  --python "$here/window_test.py" >"$work/blender.log" 2>&1 &
blender_pid=$!

wait_for() { # file, seconds
  for _ in $(seq $(( $2 * 10 ))); do
    [ -f "$work/$1" ] && return 0
    kill -0 "$blender_pid" 2>/dev/null || { echo "FAIL  window: Blender ended before $1"; tail -30 "$work/blender.log"; exit 1; }
    sleep 0.1
  done
  echo "FAIL  window: no $1 after $2 s"
  tail -30 "$work/blender.log"
  exit 1
}

field() { python3 -c "import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])" "$work/$1" "$2"; }

drag_outline() { # ready file, centre x and y as fractions of the viewport, radius in pixels, bump
  local left top width height
  left=$(field "$1" left); top=$(field "$1" top); width=$(field "$1" width); height=$(field "$1" height)
  python3 - "$left" "$top" "$width" "$height" "$2" "$3" "$4" "$5" >"$work/path" <<'PY'
import math, sys
left, top, width, height = (int(v) for v in sys.argv[1:5])
fx, fy, radius, bump = float(sys.argv[5]), float(sys.argv[6]), float(sys.argv[7]), float(sys.argv[8])
cx, cy = left + fx * width, top + fy * height
for i in range(49):
    a = 2 * math.pi * i / 48
    r = radius * (1 + bump * math.cos(3 * a))
    print(round(cx + r * math.cos(a)), round(cy - 0.8 * r * math.sin(a)))
PY
  read -r x y <"$work/path"
  xdotool mousemove "$x" "$y"
  sleep 0.2
  xdotool mousedown 1
  while read -r x y; do
    xdotool mousemove "$x" "$y"
    sleep 0.02
  done <"$work/path"
  xdotool mouseup 1
}

shot() { import -window root "$shots/$1.png"; }

wait_for set-up 60
sleep 1
# The sidebar's tabs, from the top, with no object active: Tool, View, Orvenna
# (Blender 3.4, factory settings, this window size); the Orvenna tab's middle is 124
# pixels below the sidebar's top.
tab_x=$(( $(field set-up left) + $(field set-up width) - 10 ))
tab_y=$(( $(field set-up top) + 124 ))
xdotool mousemove "$tab_x" "$tab_y"
sleep 0.5
xdotool click 1
sleep 0.5
touch "$work/tab-clicked"
wait_for ready-1 60
sleep 1
shot 0-before
drag_outline ready-1 0.45 0.5 150 0.12
wait_for drawn-1 30
sleep 1
shot 1-first-outline
touch "$work/shot-1"
wait_for ready-2 30
drag_outline ready-2 0.62 0.38 70 0.0
wait_for drawn-2 30
sleep 1
shot 2-second-outline
xdotool key ctrl+z
wait_for undone 30
sleep 1
shot 3-undone
touch "$work/shot-undone"
wait_for built 60
sleep 1
shot 4-built
touch "$work/shot-2"
wait_for heavy 60
sleep 1
shot 5-heavy-build-running
xdotool key Escape
touch "$work/escaped"
wait_for result.json 60
for _ in $(seq 100); do kill -0 "$blender_pid" 2>/dev/null || break; sleep 0.1; done
grep -E '^(OpenGL:|ok|FAIL) ' "$work/blender.log" | sed 's/^/      /'
failures=$(python3 -c "import json,sys; print(len(json.load(open(sys.argv[1]))['failures']))" "$work/result.json")
[ -n "${ORVENNA_SHOTS:-}" ] && echo "      screenshots: $shots"
if [ "$failures" = 0 ]; then
  echo "pass  window"
else
  echo "FAIL  window"
  exit 1
fi
