#!/usr/bin/env bash
# Runs a 32-bit Windows program under Wine in a private prefix of the build folder:
#
#   run_in_wine.sh <prefix folder> <program.exe> [arguments...]
#   run_in_wine.sh <prefix folder> --prepare
#
# An argument written unix:/absolute/path reaches the program as the Windows path
# of that file (Z:\absolute\path: Wine's drive Z: is the root of the file system).
# The prefix is created on first use (a 32-bit one, by wineboot), under a lock so
# that tests running side by side create it once. Wine runs without a display
# (the null graphics driver, DISPLAY unset), without its debug channels, without
# the Mono and Gecko installers, the menu builder and the debugger, and with HOME
# inside the build folder, so that nothing outside the build folder is touched.
# The program's output passes through; Wine's own messages while the prefix is
# created go to <prefix folder>.log and are shown only when that fails.
# Exits with the program's status; a missing Wine is a failure, never a skip.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 <prefix folder> <program.exe> [arguments...] | --prepare" >&2
  exit 2
fi
prefix=$1
shift
case "$prefix" in
  /?*) ;;
  *) echo "the prefix folder must be an absolute path: $prefix" >&2; exit 2 ;;
esac

if ! command -v wine >/dev/null 2>&1 || ! command -v wineboot >/dev/null 2>&1; then
  echo "Wine is not installed: install the packages of scripts/deps/windows.apt" >&2
  echo "(bash scripts/install-deps.sh does it)." >&2
  exit 1
fi

mkdir -p "$prefix-home"
export WINEPREFIX=$prefix
export WINEARCH=win32
export WINEDEBUG=-all
# No Mono or Gecko installer, no menu entries, and no debugger: a crash ends the
# program at once instead of waiting in winedbg.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe,winedbg.exe=d"
export HOME=$prefix-home
unset DISPLAY WAYLAND_DISPLAY

prepare() {
  if [ -e "$prefix/.orvenna-ready" ]; then
    return 0
  fi
  rm -rf "$prefix"
  echo "creating the Wine prefix $prefix" >&2
  if ! { wineboot -i &&
         wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f &&
         wineserver -w; } >"$prefix.log" 2>&1; then
    echo "creating the Wine prefix failed:" >&2
    cat "$prefix.log" >&2
    rm -rf "$prefix"
    return 1
  fi
  touch "$prefix/.orvenna-ready"
}

# Only one process creates the prefix; the others wait for it.
exec 9>"$prefix.lock"
flock 9
prepare
flock -u 9
exec 9>&-

if [ "$1" = --prepare ]; then
  exit 0
fi
program=$1
shift
arguments=()
for argument in "$@"; do
  case "$argument" in
    unix:/*) path=${argument#unix:}; arguments+=("Z:${path//\//\\}") ;;
    *) arguments+=("$argument") ;;
  esac
done
exec wine "$program" "${arguments[@]}"
