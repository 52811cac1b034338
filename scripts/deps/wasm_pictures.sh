#!/usr/bin/env bash
# The picture libraries of the WebAssembly module: zlib, libpng and libjpeg-turbo built
# with emscripten from Debian's own source packages, of the versions of the -dev
# packages the native tracer links (libturbojpeg0-dev, libpng-dev, zlib1g-dev), so that
# the module decodes a picture to the same pixels as the native hosts. Steps, each
# only when its result is missing:
#   1. a deb-src entry for Debian's archive (its own file in /etc/apt/sources.list.d,
#      the keyring the system's entries use) and apt-get update, when apt knows no
#      source of one of the versions;
#   2. apt-get source --download-only into build/wasm-deps/sources (kept: a later run
#      needs no network);
#   3. each package unpacked (dpkg-source, Debian's patches applied) and compiled with
#      emcmake cmake (static, SIMD off), installed into build/wasm-deps/prefix. A stamp
#      names the versions built; a second run with the same versions compiles nothing.
# ORVENNA_WASM_DEPS sets another folder than build/wasm-deps. ORVENNA_JOBS: parallel
# compile jobs (default 4).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
deps=${ORVENNA_WASM_DEPS:-$root/build/wasm-deps}
jobs=${ORVENNA_JOBS:-4}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# Source package and version of each native -dev package, e.g. libpng1.6=1.6.39-2+deb12u6.
wanted=()
for dev in zlib1g-dev libpng-dev libturbojpeg0-dev; do
  wanted_one=$(dpkg-query -W -f='${source:Package}=${source:Version}' "$dev" 2>/dev/null) || {
    echo "wasm_pictures: $dev is not installed (scripts/deps/*.apt lists it)" >&2
    exit 1
  }
  wanted+=("$wanted_one")
done
stamp_text="${wanted[*]} emscripten=$(emcc -dumpversion) simd=off"
prefix=$deps/prefix
libraries=("$prefix/lib/libz.a" "$prefix/lib/libpng16.a" "$prefix/lib/libturbojpeg.a")
if [ -f "$prefix/built" ] && [ "$(cat "$prefix/built")" = "$stamp_text" ] && ls "${libraries[@]}" >/dev/null 2>&1; then
  exit 0
fi

# Upstream version of a Debian version: 1:1.2.13.dfsg-1+deb12u1 -> 1.2.13.dfsg.
upstream() {
  local v=${1#*:}
  echo "${v%-*}"
}

sources=$deps/sources
mkdir -p "$sources"
have_dsc() { # package=version: that version's, or one of the same upstream release
  local name=${1%%=*} version=${1#*=}
  compgen -G "$sources/${name}_$(upstream "$version")-*.dsc" >/dev/null
}

fetch() { # package=version: that version, else (the archive no longer holding it)
  # another Debian revision of the same upstream release.
  local package=$1 name=${1%%=*} version=${1#*=}
  have_dsc "$package" && return 0
  (cd "$sources" && apt-get source --download-only -qq "$package" >/dev/null 2>&1) && return 0
  local other
  for other in $(apt-cache showsrc "$name" 2>/dev/null | sed -n 's/^Version: //p' | sort -u); do
    [ "$other" = "$version" ] && continue
    [ "$(upstream "$other")" = "$(upstream "$version")" ] || continue
    if (cd "$sources" && apt-get source --download-only -qq "$name=$other" >/dev/null 2>&1); then
      echo "wasm_pictures: $name $version is not in the archive; using $other (same upstream release)" >&2
      return 0
    fi
  done
  return 1
}

need_fetch=0
for package in "${wanted[@]}"; do
  have_dsc "$package" || need_fetch=1
done
if [ $need_fetch = 1 ]; then
  known=$(apt-cache showsrc "${wanted[0]%%=*}" 2>/dev/null | grep -c '^Version:' || true)
  if [ "$known" = 0 ]; then
    list=/etc/apt/sources.list.d/orvenna-deb-src.sources
    echo "wasm_pictures: adding Debian's source packages to apt ($list)" >&2
    keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    ${ORVENNA_AS_ROOT:-} tee "$list" >/dev/null <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates
Components: main
Signed-By: $keyring

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $codename-security
Components: main
Signed-By: $keyring
EOF
    ${ORVENNA_AS_ROOT:-} apt-get update -qq
  fi
  updated=0
  for package in "${wanted[@]}"; do
    fetch "$package" && continue
    if [ $updated = 0 ]; then
      # apt's lists may predate the installed version: once more after an update.
      ${ORVENNA_AS_ROOT:-} apt-get update -qq
      updated=1
      fetch "$package" && continue
    fi
    echo "wasm_pictures: cannot fetch the source package $package" >&2
    exit 1
  done
fi

# Unpacks the fetched source of a package (that version's, else the newest of its
# upstream release among the fetched ones) into a fresh folder; prints that folder.
# (emscripten's size checks in CMake give wrong sizes: wasm32's are set below.)
unpack() { # package=version
  local name=${1%%=*} version=${1#*=} dsc
  dsc=$(ls "$sources/${name}_${version#*:}.dsc" 2>/dev/null ||
        ls "$sources/${name}_$(upstream "$version")"-*.dsc | sort -V | tail -1)
  local out=$deps/src/$name
  rm -rf "$out"
  mkdir -p "$deps/src"
  # The files were checked against the signed index as apt fetched them; dpkg-source
  # checks them against the .dsc again (its own signature needs debian-keyring).
  dpkg-source -x "$dsc" "$out" >/dev/null 2>"$deps/work/unpack.log" || { cat "$deps/work/unpack.log" >&2; exit 1; }
  echo "$out"
}

rm -rf "$prefix" "$deps/work"
mkdir -p "$prefix" "$deps/work"
# Debian's flags but the host's: optimised, no SIMD (WebAssembly's is not used).
common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF
  -DCMAKE_C_FLAGS=-O2 -DCMAKE_POSITION_INDEPENDENT_CODE=OFF)
build() { # name source-folder cmake-options...
  local name=$1 src=$2
  shift 2
  echo "wasm_pictures: compiling $name for WebAssembly" >&2
  emcmake cmake -S "$src" -B "$deps/work/$name" "${common[@]}" "$@" >"$deps/work/$name.log" 2>&1 &&
    cmake --build "$deps/work/$name" -j "$jobs" >>"$deps/work/$name.log" 2>&1 &&
    cmake --install "$deps/work/$name" >>"$deps/work/$name.log" 2>&1 ||
    { echo "wasm_pictures: building $name failed; see $deps/work/$name.log" >&2; tail -20 "$deps/work/$name.log" >&2; exit 1; }
}

# zlib by its own configure script (Debian's source drops the files its CMake build needs).
zlib_src=$(unpack "${wanted[0]}")
echo "wasm_pictures: compiling zlib for WebAssembly" >&2
(cd "$zlib_src" && CFLAGS=-O2 emconfigure ./configure --static --prefix="$prefix" --libdir="$prefix/lib" &&
  emmake make -j "$jobs" libz.a && emmake make install) >"$deps/work/zlib.log" 2>&1 ||
  { echo "wasm_pictures: building zlib failed; see $deps/work/zlib.log" >&2; tail -20 "$deps/work/zlib.log" >&2; exit 1; }
png_src=$(unpack "${wanted[1]}")
build libpng "$png_src" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_ROOT="$prefix" \
  -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a"
# libjpeg-turbo: the TurboJPEG library alone (its programs are not needed), copied in.
jpeg_src=$(unpack "${wanted[2]}")
echo "wasm_pictures: compiling libjpeg-turbo for WebAssembly" >&2
jpeg_work=$deps/work/libjpeg-turbo
emcmake cmake -S "$jpeg_src" -B "$jpeg_work" "${common[@]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
  -DWITH_SIMD=0 -DWITH_TURBOJPEG=1 -DWITH_JAVA=0 -DCMAKE_SYSTEM_PROCESSOR=wasm32 \
  -DHAVE_SIZE_T=TRUE -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=TRUE -DUNSIGNED_LONG=4 >"$jpeg_work.log" 2>&1 &&
  cmake --build "$jpeg_work" -j "$jobs" --target turbojpeg-static >>"$jpeg_work.log" 2>&1 &&
  cp "$jpeg_work/libturbojpeg.a" "$prefix/lib/" && cp "$jpeg_src/turbojpeg.h" "$prefix/include/" ||
  { echo "wasm_pictures: building libjpeg-turbo failed; see $jpeg_work.log" >&2; tail -20 "$jpeg_work.log" >&2; exit 1; }
ls "${libraries[@]}" >/dev/null
rm -rf "$deps/work" "$deps/src"
echo "$stamp_text" >"$prefix/built"
