#!/usr/bin/env bash
# Installs what the build, the tests and the tools need, when anything is missing:
# the Debian packages listed in scripts/deps/*.apt (one per line, # for comments),
# then every extra installer scripts/deps/*.sh (each checks what it needs and
# installs only what is missing). apt-get needs root or sudo.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  as_root=(missing-root)
fi
export ORVENNA_AS_ROOT="${as_root[*]}"

wanted=()
for list in "$here"/deps/*.apt; do
  [ -e "$list" ] || continue
  while read -r line; do
    line=${line%%#*}
    for p in $line; do wanted+=("$p"); done
  done < "$list"
done

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "${as_root[*]}" = missing-root ]; then
    echo "These packages are missing and installing them needs root: ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  # Architecture-qualified packages (name:i386) need that architecture enabled.
  for p in "${missing[@]}"; do
    case "$p" in
      *:i386) dpkg --print-foreign-architectures | grep -qx i386 || "${as_root[@]}" dpkg --add-architecture i386 ;;
    esac
  done
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

for installer in "$here"/deps/*.sh; do
  [ -e "$installer" ] || continue
  bash "$installer"
done
