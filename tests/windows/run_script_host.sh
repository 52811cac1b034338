#!/usr/bin/env bash
# Runs the script host built for Linux against the shared library:
#
#   run_script_host.sh <host> <library> <script> <output folder>
#
# The output folder is emptied first, so that every file in it afterwards was
# written by this run; the triangle dump goes there too ($TMPDIR). Exits with the
# host's status.
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: $0 <host> <library> <script> <output folder>" >&2
  exit 2
fi
host=$1
library=$2
script=$3
out=$4
if [ ! -x "$host" ] || [ ! -e "$library" ]; then
  echo "the Linux host $host or library $library is missing: build the default preset first"
  echo "(bash scripts/test.sh builds it before the Windows build)"
  exit 1
fi
rm -rf "${out:?}"
mkdir -p "$out"
TMPDIR=$out exec "$host" "$library" "$script" "$out"
