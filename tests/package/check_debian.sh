#!/usr/bin/env bash
# The Debian packages that `cpack -G DEB` made, as a Debian user takes them:
#  1. one package each for the two run-time libraries, the development files, the
#     two programs and the Python package, each with its copyright file and
#     changelog, the libraries in the multiarch folder; every binary stripped, its
#     debug symbols in the -dbgsym package (found by build ID); lintian finds no
#     error in any of them;
#  2. installed with dpkg -i into this machine, without the development files
#     first: orvenna describes a sketch and shows its manual page, Debian's python3
#     imports the package and exports a mesh; a Python host that never draws runs
#     where no OpenGL library can be opened (a private mount namespace hides them)
#     and never opens one, while a drawing command opens it; orvenna-studio starts;
#     then with the development files: the README's program is built with
#     pkg-config and examples/host with find_package, both from /usr, and run;
#  3. removed again (dpkg --purge), leaving none of their files.
# The packages must not be installed before; runs of this test take turns (flock).
#
#   check_debian.sh <cpack folder> <source folder> <version> <work folder>
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: $0 <cpack folder> <source folder> <version> <work folder>" >&2
  exit 2
fi
debs=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
version=$3
work=$4
rm -rf "${work:?}"
mkdir -p "$work"
work=$(cd "$work" && pwd)
sketch=$source/examples/blob.json
triplet=$(gcc -print-multiarch)
libdir=usr/lib/$triplet
status=0
fail() {
  echo "FAILED: $*"
  status=1
}
unset ORVENNA_LIBRARY ORVENNA_TRACER_LIBRARY LD_LIBRARY_PATH PKG_CONFIG_PATH CMAKE_PREFIX_PATH PYTHONPATH

packages="liborvennadesigner0 liborvennatracer0 liborvennadesigner-dev orvenna orvenna-studio python3-orvenna"
with_symbols="liborvennadesigner0 liborvennatracer0 orvenna orvenna-studio"
deb() { ls "$debs/$1_${version}_"*.deb; }
mkdir -p "$work/root"

echo "== the packages"
for package in $packages; do
  file=$(deb "$package" 2>/dev/null) || { fail "no package $package"; continue; }
  [ "$(dpkg-deb -f "$file" Version)" = "$version" ] || fail "$package is not version $version"
  dpkg-deb -x "$file" "$work/root/$package"
  for doc in copyright changelog.gz; do
    [ -f "$work/root/$package/usr/share/doc/$package/$doc" ] || fail "$package lacks usr/share/doc/$package/$doc"
  done
  echo "$(basename "$file"): $(dpkg-deb -f "$file" Depends)"
done
for package in $with_symbols; do
  file=$(ls "$debs/$package-dbgsym_${version}_"*.ddeb 2>/dev/null) || { fail "no package $package-dbgsym"; continue; }
  dpkg-deb -x "$file" "$work/root/$package-dbgsym"
done
[ "$(dpkg-deb -f "$(deb python3-orvenna)" Architecture)" = all ] || fail "python3-orvenna is not for every architecture"
has() { [ -e "$work/root/$1/$2" ] || [ -L "$work/root/$1/$2" ] || fail "$1 lacks $2"; }
has liborvennadesigner0 "$libdir/libOrvennaDesigner.so.$version"
has liborvennadesigner0 "$libdir/libOrvennaDesigner.so.${version%%.*}"
has liborvennatracer0 "$libdir/libOrvennaTracer.so.$version"
for file in usr/include/orvenna/designer.h usr/include/orvenna/orvenna_tracer.h "$libdir/libOrvennaDesigner.so" \
  "$libdir/libOrvennaTracer.so" "$libdir/pkgconfig/orvenna-designer.pc" \
  "$libdir/cmake/OrvennaDesigner/OrvennaDesignerConfig.cmake"; do
  has liborvennadesigner-dev "$file"
done
has orvenna usr/bin/orvenna
has orvenna usr/share/man/man1/orvenna.1.gz
has orvenna-studio usr/bin/orvenna-studio
has orvenna-studio usr/share/man/man1/orvenna-studio.1.gz
has python3-orvenna usr/lib/python3/dist-packages/orvenna/__init__.py
has python3-orvenna "usr/lib/python3/dist-packages/orvenna-$version.dist-info/METADATA"

# Every binary stripped, its debug symbols in its -dbgsym package under its build ID.
for package in $with_symbols; do
  while IFS= read -r -d '' binary; do
    name=${binary#"$work/root/$package/"}
    [ -L "$binary" ] && continue
    file -b "$binary" | grep -q '^ELF' || continue
    # (The section lists are read whole first: grep -q ending a pipe early would fail it.)
    sections=$(readelf -S "$binary" 2>/dev/null)
    if grep -q '\.debug_info' <<<"$sections"; then
      fail "$package: $name is not stripped"
    fi
    id=$(readelf -n "$binary" 2>/dev/null | sed -n 's/.*Build ID: \([0-9a-f]*\)/\1/p')
    symbols=$work/root/$package-dbgsym/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
    symbol_sections=$( [ -f "$symbols" ] && readelf -S "$symbols" 2>/dev/null || true)
    if [ -n "$id" ] && grep -q '\.debug_info' <<<"$symbol_sections"; then
      echo "$name: $(stat -c %s "$binary") bytes stripped, its debug symbols $(stat -c %s "$symbols") bytes"
    else
      fail "$package: no debug symbols for $name (build ID \"$id\")"
    fi
  done < <(find "$work/root/$package" -type f -print0)
done

echo "== lintian"
if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 "$debs"/*.deb "$debs"/*.ddeb >"$work/lintian.log" 2>&1 || true
  grep -v 'running with root privileges' "$work/lintian.log" || true
  if grep -q '^E: ' "$work/lintian.log"; then
    fail "lintian reports errors"
  else
    echo "lintian: no errors ($(grep -c '^W: ' "$work/lintian.log" || true) warnings)"
  fi
else
  fail "lintian is not installed (scripts/deps/package.apt)"
fi

echo "== installed with dpkg -i"
installed_packages() {
  local p
  for p in $packages orvenna-designer; do
    if dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q ' installed$'; then echo "$p"; fi
  done
}
exec 9>/var/lock/orvenna-designer-package-test.lock
flock 9
already=$(installed_packages | tr '\n' ' ')
if [ -n "$already" ]; then
  fail "this machine has $already installed already: the test would change it"
  exit 1
fi
remove_packages() {
  # shellcheck disable=SC2086
  dpkg --purge $packages >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; return 1; }
}
trap 'remove_packages || true' EXIT
run_in() { (cd "$work/user" && "$@"); }
mkdir -p "$work/user"

# First without the development files: what a user of the programs installs.
if dpkg -i "$(deb liborvennadesigner0)" "$(deb liborvennatracer0)" "$(deb orvenna)" "$(deb python3-orvenna)" \
  >"$work/dpkg.log" 2>&1; then
  out=$(run_in orvenna --version 2>&1) || true
  [ "$out" = "orvenna $version" ] && echo "orvenna --version: $out" || fail "orvenna --version printed: $out"
  out=$(run_in orvenna info "$sketch" 2>&1) || fail "the installed orvenna failed: $out"
  if printf '%s\n' "$out" | grep -q "^library: libOrvennaDesigner.so.0 " &&
    printf '%s\n' "$out" | grep -q '^preview mesh: [1-9][0-9]* vertices'; then
    echo "orvenna info: $(printf '%s\n' "$out" | grep '^library:')"
  else
    fail "the installed orvenna printed: $out"
  fi
  page=$(man -P cat orvenna 2>/dev/null || true)
  grep -q '^ORVENNA TRACE' <<<"$page" && echo "man orvenna: shows orvenna trace" ||
    fail "man orvenna does not show the trace command"

  # Debian's own python3, whatever python3 comes first on PATH.
  cat >"$work/user/export.py" <<'EOF'
import sys
import orvenna

scene = orvenna.Scene()
scene.add_stroke(orvenna.circle((0, 0), 0.3), colour=(200, 120, 60))
scene.build()
scene.export("ball.glb")
opened = [line.split()[-1] for line in open("/proc/self/maps") if "libOpenGL" in line or "libGL." in line]
print(orvenna.__file__, scene.library_path, repr(scene.mesh()))
print("OpenGL opened:", sorted(set(opened)) or "none")
if "--draw" in sys.argv:
    # A drawing command: the library opens OpenGL now (and fails cleanly where
    # there is none: the error flag, no crash).
    import ctypes
    library = scene._library()
    draw = library._dll.DrawScene
    draw.argtypes = [ctypes.c_int32, ctypes.c_bool, ctypes.c_bool, ctypes.c_int32] + [ctypes.c_float] * 4
    draw.restype = None
    draw(0, False, False, 0, 0.0, 0.0, 0.0, 1.0)
    print("drawing failed:", bool(library.TakeErrorFlag()))
    opened = [line.split()[-1] for line in open("/proc/self/maps") if "libOpenGL" in line or "libGL." in line]
    print("OpenGL opened after drawing:", sorted(set(opened)) or "none")
EOF
  if out=$(run_in /usr/bin/python3 -P export.py --draw 2>&1) && [ -s "$work/user/ball.glb" ]; then
    echo "$out"
    printf '%s\n' "$out" | grep -q "^/usr/lib/python3/dist-packages/orvenna/__init__.py libOrvennaDesigner.so.0 <orvenna.Mesh " ||
      fail "python3 did not use the installed package and library"
    printf '%s\n' "$out" | grep -q '^OpenGL opened: none$' || fail "building and exporting opened OpenGL"
    printf '%s\n' "$out" | grep -q "^OpenGL opened after drawing: \['/$libdir/libOpenGL.so.0" ||
      fail "the drawing command did not open libOpenGL.so.0"
  else
    fail "Debian's python3 could not use the installed package: $out"
  fi
  # A server without OpenGL: both OpenGL libraries hidden in a private mount namespace.
  hide_gl='for f in $(realpath -e /'"$libdir"'/libOpenGL.so.0 /'"$libdir"'/libGL.so.1 2>/dev/null); do
    mount --bind /dev/null "$f"; done; exec "$@"'
  if unshare -m --propagation private true 2>/dev/null; then
    rm -f "$work/user/ball.glb"
    if out=$(run_in unshare -m --propagation private sh -c "$hide_gl" sh /usr/bin/python3 -P export.py --draw 2>&1) &&
      [ -s "$work/user/ball.glb" ]; then
      echo "without OpenGL: $(printf '%s\n' "$out" | tail -n 3 | tr '\n' ' ')"
      printf '%s\n' "$out" | grep -q '^drawing failed: True$' || fail "drawing without OpenGL did not fail cleanly"
      printf '%s\n' "$out" | grep -q '^OpenGL opened after drawing: none$' || fail "OpenGL was not hidden"
    else
      fail "a host that never draws failed without OpenGL: $out"
    fi
  else
    fail "unshare -m is not permitted here: the run without OpenGL cannot be made"
  fi
else
  cat "$work/dpkg.log"
  fail "dpkg -i of the run-time packages failed"
fi

if dpkg -i "$(deb orvenna-studio)" >>"$work/dpkg.log" 2>&1; then
  out=$(run_in orvenna-studio --help 2>&1) && printf '%s\n' "$out" | grep -q '^usage: orvenna-studio' &&
    echo "orvenna-studio --help: $(printf '%s\n' "$out" | head -n 1)" || fail "orvenna-studio --help printed: $out"
else
  cat "$work/dpkg.log"
  fail "dpkg -i orvenna-studio failed"
fi

# Then the development files: programs built on the library in /usr.
if dpkg -i "$(deb liborvennadesigner-dev)" >>"$work/dpkg.log" 2>&1; then
  mkdir -p "$work/user/pkg-config"
  bash "$source/tests/package/readme_snippet.sh" "$source/README.md" hello.c >"$work/user/pkg-config/hello.c"
  bash "$source/tests/package/readme_snippet.sh" "$source/README.md" pkg-config.sh >"$work/user/pkg-config/build.sh"
  if (cd "$work/user/pkg-config" && bash build.sh) >"$work/pkg-config.log" 2>&1 &&
    out=$("$work/user/pkg-config/hello" 2>&1); then
    echo "README program with pkg-config from /usr: $out"
  else
    cat "$work/pkg-config.log"
    fail "the README's pkg-config line does not build a working program against /usr"
  fi
  if cmake -S "$source/examples/host" -B "$work/user/cmake-host" >"$work/cmake-host.log" 2>&1 &&
    cmake --build "$work/user/cmake-host" >>"$work/cmake-host.log" 2>&1 &&
    out=$("$work/user/cmake-host/draw_stroke" 2>&1); then
    echo "examples/host with find_package from /usr: $(printf '%s\n' "$out" | head -n 1)"
  else
    cat "$work/cmake-host.log"
    fail "examples/host does not build and run against /usr"
  fi
else
  cat "$work/dpkg.log"
  fail "dpkg -i liborvennadesigner-dev failed"
fi

echo "== removed with dpkg --purge"
if remove_packages; then
  left=$(installed_packages | tr '\n' ' ')
  [ -z "$left" ] || fail "still installed: $left"
  for file in /usr/bin/orvenna /usr/bin/orvenna-studio "/$libdir/libOrvennaDesigner.so.0" \
    "/$libdir/libOrvennaTracer.so.0" /usr/include/orvenna /usr/lib/python3/dist-packages/orvenna \
    /usr/share/doc/orvenna /usr/share/man/man1/orvenna.1.gz; do
    [ -e "$file" ] && fail "$file is left"
  done
  /usr/bin/python3 -P -c 'import orvenna' 2>/dev/null && fail "python3 still imports orvenna"
  echo "removed: no file left"
else
  fail "dpkg --purge failed"
fi
trap - EXIT
exit $status
