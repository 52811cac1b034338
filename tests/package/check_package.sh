#!/usr/bin/env bash
# The library as a package, the way another program picks it up:
#  1. `cmake --install` into an empty prefix puts the library (with its SONAME and
#     links), the header, the CMake package, the pkg-config file, orvenna and its
#     manual page, and the tracer's C library and header, in the GNUInstallDirs
#     layout;
#  2. examples/host is built against that prefix with find_package and again with
#     pkg-config, and both programs run (one stroke drawn, the mesh fetched, its
#     counts printed);
#  3. the README's C, CMake, pkg-config and C++ lines are built and run as written;
#  4. the installed orvenna describes a sketch, finding the library of its prefix;
#  5. `cpack -G DEB` makes the Debian package; it is unpacked (dpkg-deb -x) and the
#     orvenna inside it describes the sketch with the library inside it.
#
#   check_package.sh <build folder> <source folder> <version> <work folder>
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: $0 <build folder> <source folder> <version> <work folder>" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
version=$3
work=$4
rm -rf "${work:?}"
mkdir -p "$work"
work=$(cd "$work" && pwd)
prefix=$work/prefix
sketch=$source/examples/blob.json
status=0
fail() {
  echo "FAILED: $*"
  status=1
}
# The programs below must find the library of the prefix, not one of the build.
unset ORVENNA_LIBRARY LD_LIBRARY_PATH PKG_CONFIG_PATH CMAKE_PREFIX_PATH

# A run of a consumer program: "vertices V triangles T quads Q" with V, T > 0.
expect_counts() {
  local what=$1 output=$2
  if printf '%s\n' "$output" | grep -Eq '^vertices [1-9][0-9]* triangles [1-9][0-9]* quads [0-9]+$'; then
    echo "$what: $(printf '%s\n' "$output" | head -n 1)"
  else
    fail "$what printed: $output"
  fi
}

echo "== install into $prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
libdir=$(sed -n 's/^libdir=\${prefix}\///p' "$prefix"/lib*/pkgconfig/orvenna-designer.pc 2>/dev/null | head -n 1)
libdir=${libdir:-lib}
major=${version%%.*}
for file in "$libdir/libOrvennaDesigner.so.$version" "$libdir/libOrvennaDesigner.so.$major" \
  "$libdir/libOrvennaDesigner.so" include/orvenna/designer.h bin/orvenna share/man/man1/orvenna.1 \
  "$libdir/libOrvennaTracer.so.$version" "$libdir/libOrvennaTracer.so.$major" include/orvenna/orvenna_tracer.h \
  "$libdir/cmake/OrvennaDesigner/OrvennaDesignerConfig.cmake" \
  "$libdir/cmake/OrvennaDesigner/OrvennaDesignerConfigVersion.cmake" \
  "$libdir/cmake/OrvennaDesigner/OrvennaDesignerTargets.cmake" "$libdir/pkgconfig/orvenna-designer.pc"; do
  [ -e "$prefix/$file" ] || fail "not installed: $file"
done
[ "$(readlink "$prefix/$libdir/libOrvennaDesigner.so")" = "libOrvennaDesigner.so.$major" ] ||
  fail "libOrvennaDesigner.so does not link to libOrvennaDesigner.so.$major"
[ "$(readlink "$prefix/$libdir/libOrvennaDesigner.so.$major")" = "libOrvennaDesigner.so.$version" ] ||
  fail "libOrvennaDesigner.so.$major does not link to libOrvennaDesigner.so.$version"
soname=$(readelf -d "$prefix/$libdir/libOrvennaDesigner.so.$version" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = "libOrvennaDesigner.so.$major" ] || fail "SONAME is \"$soname\""
echo "installed: $libdir/libOrvennaDesigner.so.$version, SONAME $soname"
if man -l -P cat "$prefix/share/man/man1/orvenna.1" 2>/dev/null | grep -q 'ORVENNA INFO'; then
  echo "manual page: $(man -l -P cat "$prefix/share/man/man1/orvenna.1" 2>/dev/null | wc -l) lines"
else
  fail "the manual page does not show the info command"
fi

echo "== examples/host with find_package"
if cmake -S "$source/examples/host" -B "$work/cmake-host" -DCMAKE_PREFIX_PATH="$prefix" >"$work/cmake-host.log" 2>&1 &&
  cmake --build "$work/cmake-host" >>"$work/cmake-host.log" 2>&1; then
  expect_counts "find_package build" "$("$work/cmake-host/draw_stroke" 2>&1 || true)"
else
  cat "$work/cmake-host.log"
  fail "examples/host does not build with find_package"
fi
# The version file refuses a major version the package is not.
mkdir -p "$work/wrong-version"
printf 'cmake_minimum_required(VERSION 3.16)\nproject(wrong LANGUAGES C)\nfind_package(OrvennaDesigner %s CONFIG REQUIRED)\n' \
  "$((major + 1)).0" >"$work/wrong-version/CMakeLists.txt"
if cmake -S "$work/wrong-version" -B "$work/wrong-version/build" -DCMAKE_PREFIX_PATH="$prefix" \
  >"$work/wrong-version.log" 2>&1; then
  fail "find_package accepted version $((major + 1)).0 of a $version package"
else
  echo "find_package($((major + 1)).0) is refused by version $version"
fi

echo "== examples/host with pkg-config"
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
[ "$(pkg-config --modversion orvenna-designer)" = "$version" ] || fail "pkg-config gives another version"
pc_libdir=$(pkg-config --variable=libdir orvenna-designer)
if cc -std=c99 -Wall -Wextra -Werror "$source/examples/host/draw_stroke.c" \
  $(pkg-config --cflags --libs orvenna-designer) -lm -o "$work/pkg-config-host" 2>"$work/pkg-config-host.log"; then
  expect_counts "pkg-config build" "$(LD_LIBRARY_PATH=$pc_libdir "$work/pkg-config-host" 2>&1 || true)"
else
  cat "$work/pkg-config-host.log"
  fail "examples/host does not build with pkg-config"
fi

echo "== the README's lines"
snippet() { bash "$source/tests/package/readme_snippet.sh" "$source/README.md" "$1"; }
readme=$work/readme
mkdir -p "$readme/c" "$readme/cpp" "$readme/pkg-config"
if snippet hello.c >"$readme/c/hello.c" && snippet CMakeLists.txt >"$readme/c/CMakeLists.txt" &&
  snippet hello.cpp >"$readme/cpp/hello.cpp" && snippet pkg-config.sh >"$readme/pkg-config/build.sh"; then
  # The C++ program is built with the same CMake lines, its language and file named.
  sed -e 's/LANGUAGES C)/LANGUAGES CXX)/' -e 's/hello\.c\b/hello.cpp/' "$readme/c/CMakeLists.txt" \
    >"$readme/cpp/CMakeLists.txt"
  cp "$readme/c/hello.c" "$readme/pkg-config/hello.c"
  for language in c cpp; do
    if cmake -S "$readme/$language" -B "$readme/$language/build" -DCMAKE_PREFIX_PATH="$prefix" \
      >"$readme/$language.log" 2>&1 && cmake --build "$readme/$language/build" >>"$readme/$language.log" 2>&1; then
      out=$("$readme/$language/build/hello" 2>&1) && echo "README $language program: $out" ||
        fail "the README's $language program failed: $out"
    else
      cat "$readme/$language.log"
      fail "the README's $language program does not build with its CMake lines"
    fi
  done
  if (cd "$readme/pkg-config" && bash build.sh) >"$readme/pkg-config.log" 2>&1; then
    out=$(LD_LIBRARY_PATH=$pc_libdir "$readme/pkg-config/hello" 2>&1) &&
      echo "README pkg-config program: $out" || fail "the README's pkg-config program failed: $out"
  else
    cat "$readme/pkg-config.log"
    fail "the README's pkg-config line does not build its program"
  fi
else
  fail "the README lacks a snippet"
fi
unset PKG_CONFIG_PATH

echo "== the installed orvenna"
out=$("$prefix/bin/orvenna" info "$sketch" 2>&1) || fail "the installed orvenna failed: $out"
if printf '%s\n' "$out" | grep -q '^preview mesh: [1-9][0-9]* vertices'; then
  echo "$(printf '%s\n' "$out" | grep '^library:')"
else
  fail "the installed orvenna printed: $out"
fi

echo "== the Debian package"
if cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1; then
  deb=$(ls "$work"/cpack/*.deb | head -n 1)
  echo "made $(basename "$deb")"
  info=$(dpkg-deb --info "$deb")
  printf '%s\n' "$info" | grep -q "^ Package: orvenna-designer$" || fail "the package is not named orvenna-designer"
  printf '%s\n' "$info" | grep -q "^ Version: $version$" || fail "the package is not version $version"
  printf '%s\n' "$info" | grep -Eq '^ Depends: .*libc6' || fail "the package declares no dependency on libc6"
  printf '%s\n' "$info" | grep '^ Depends:' || true
  contents=$(dpkg-deb --contents "$deb")
  for file in usr/bin/orvenna usr/include/orvenna/designer.h "usr/$libdir/libOrvennaDesigner.so.$version" \
    "usr/$libdir/libOrvennaTracer.so.$version" usr/include/orvenna/orvenna_tracer.h \
    "usr/$libdir/pkgconfig/orvenna-designer.pc" usr/share/man/man1/orvenna.1; do
    printf '%s\n' "$contents" | grep -q " \./$file" || fail "the package lacks $file"
  done
  dpkg-deb -x "$deb" "$work/deb-root"
  out=$("$work/deb-root/usr/bin/orvenna" info "$sketch" 2>&1) || fail "the packaged orvenna failed: $out"
  if printf '%s\n' "$out" | grep -q '^preview mesh: [1-9][0-9]* vertices'; then
    echo "unpacked: $(printf '%s\n' "$out" | grep '^preview mesh:')"
  else
    fail "the packaged orvenna printed: $out"
  fi
else
  cat "$work/cpack.log"
  fail "cpack -G DEB failed"
fi

[ $status -eq 0 ] && echo "the package installs, builds its consumers and runs"
exit $status
