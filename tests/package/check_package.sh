#!/usr/bin/env bash
# The library as a package, the way another program picks it up:
#  1. `cmake --install` into an empty prefix puts the library (with its SONAME and
#     links), the header, the CMake package, the pkg-config file, orvenna and
#     orvenna-studio with their manual pages, and the tracer's C library and
#     header, in the GNUInstallDirs layout (on Debian the libraries in the multiarch
#     folder); the library needs no OpenGL library (readelf -d);
#  2. examples/host is built against that prefix with find_package and again with
#     pkg-config, and both programs run (one stroke drawn, the mesh fetched, its
#     counts printed); the find_package one also once installed elsewhere, without
#     LD_LIBRARY_PATH (the imported target's RUNPATH);
#  3. the README's C, CMake, pkg-config and C++ lines are built and run as written;
#  4. the installed orvenna describes a sketch, finding the library of its prefix;
#  5. `cpack -G DEB` makes the Debian packages (tests/package/check_debian.sh checks,
#     installs and removes them).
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
pc_file=$(find "$prefix" -name orvenna-designer.pc | head -n 1)
libdir=$(sed -n 's/^libdir=\${prefix}\///p' "$pc_file" 2>/dev/null | head -n 1)
libdir=${libdir:-lib}
major=${version%%.*}
for file in "$libdir/libOrvennaDesigner.so.$version" "$libdir/libOrvennaDesigner.so.$major" \
  "$libdir/libOrvennaDesigner.so" include/orvenna/designer.h bin/orvenna share/man/man1/orvenna.1.gz \
  bin/orvenna-studio share/man/man1/orvenna-studio.1.gz \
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
# On Debian the libraries belong in the multiarch folder.
triplet=$(gcc -print-multiarch 2>/dev/null || true)
if [ -n "$triplet" ] && [ -f /etc/debian_version ]; then
  [ "$libdir" = "lib/$triplet" ] && echo "libraries in $libdir" || fail "the libraries are in $libdir, not lib/$triplet"
fi
# The library opens OpenGL when it first draws: it is linked with no OpenGL library.
needed=$(readelf -d "$prefix/$libdir/libOrvennaDesigner.so.$version" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
echo "the library needs: $needed"
case " $needed " in
  *libOpenGL* | *" libGL."* | *libGLX* | *libEGL*) fail "the library is linked with OpenGL: $needed" ;;
esac
# The manual page shows every command, the sketch format and the exit codes, and
# sends the reader to no other document.
page=$(man -l -P cat "$prefix/share/man/man1/orvenna.1.gz" 2>/dev/null || true)
for section in 'ORVENNA RENDER' 'ORVENNA EXPORT' 'ORVENNA INFO' 'ORVENNA TRACE' 'SKETCH FILES' 'EXIT STATUS'; do
  printf '%s\n' "$page" | grep -q "^$section" || fail "the manual page lacks the section $section"
done
printf '%s\n' "$page" | grep -q README && fail "the manual page points to the README"
echo "manual page: $(printf '%s\n' "$page" | wc -l) lines"
studio_page=$(man -l -P cat "$prefix/share/man/man1/orvenna-studio.1.gz" 2>/dev/null || true)
grep -q 'orvenna-studio' <<<"$studio_page" ||
  fail "the manual page of orvenna-studio is empty"

echo "== examples/host with find_package"
if cmake -S "$source/examples/host" -B "$work/cmake-host" -DCMAKE_PREFIX_PATH="$prefix" >"$work/cmake-host.log" 2>&1 &&
  cmake --build "$work/cmake-host" >>"$work/cmake-host.log" 2>&1; then
  expect_counts "find_package build" "$("$work/cmake-host/draw_stroke" 2>&1 || true)"
  # Without the RUNPATH CMake gives programs of its build tree (as once installed),
  # the program still finds the library: the imported target puts the prefix's
  # library folder in its RUNPATH.
  if cmake -S "$source/examples/host" -B "$work/cmake-host-no-build-rpath" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_SKIP_BUILD_RPATH=ON >>"$work/cmake-host.log" 2>&1 &&
    cmake --build "$work/cmake-host-no-build-rpath" >>"$work/cmake-host.log" 2>&1; then
    runpath=$(readelf -d "$work/cmake-host-no-build-rpath/draw_stroke" | sed -n 's/.*R[UN]*PATH).*\[\(.*\)\]/\1/p')
    [ "$runpath" = "$prefix/$libdir" ] || fail "the program's RUNPATH is \"$runpath\", not $prefix/$libdir"
    expect_counts "find_package build without CMake's build RUNPATH" \
      "$("$work/cmake-host-no-build-rpath/draw_stroke" 2>&1 || true)"
  else
    cat "$work/cmake-host.log"
    fail "examples/host does not build without CMake's build RUNPATH"
  fi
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

echo "== the Debian packages"
# cpack run as the README writes it, from a git work tree with the project's
# .gitignore: what it leaves there must be ignored.
mkdir -p "$work/cpack"
cp "$source/.gitignore" "$work/cpack/.gitignore"
git -C "$work/cpack" init -q
git -C "$work/cpack" add -A
git -C "$work/cpack" -c user.name=test -c user.email=test@orvenna.example commit -qm "the sources"
if (cd "$work/cpack" && cpack -G DEB --config "$build/CPackConfig.cmake") >"$work/cpack.log" 2>&1; then
  left=$(git -C "$work/cpack" status --porcelain --untracked-files=all)
  [ -z "$left" ] || fail "cpack leaves files that git does not ignore: $(printf '%s\n' "$left" | head -n 5)"
  bash "$source/tests/package/check_debian.sh" "$work/cpack" "$source" "$version" "$work/debian" || status=1
else
  cat "$work/cpack.log"
  fail "cpack -G DEB failed"
fi

[ $status -eq 0 ] && echo "the package installs, builds its consumers and runs"
exit $status
