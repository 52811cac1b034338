#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need, when any is
# missing. Needs root (or sudo) for apt-get; does nothing when all are present.
#   install-deps.sh          build and test packages
#   install-deps.sh --tools  the same plus what the example renders need
set -euo pipefail

packages=(cmake g++ ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  libgl-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libstb-dev nlohmann-json3-dev
  g++-mingw-w64-i686 binutils-mingw-w64-i686)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  sudo_cmd=()
elif command -v sudo >/dev/null 2>&1; then
  sudo_cmd=(sudo)
else
  echo "These packages are missing and installing them needs root: ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
