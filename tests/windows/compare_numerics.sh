#!/usr/bin/env bash
# Runs the numerics probe of the Linux build natively and the one of the Windows
# build under Wine, and compares what they write:
#  - the results files byte for byte;
#  - the triangle dumps byte for byte, after checking that the Windows dump has the
#    text-mode line end CR LF on every line (and no other CR) and taking it back to LF.
#
#   compare_numerics.sh <linux probe> <run_in_wine.sh> <prefix> <probe.exe> <work folder>
set -euo pipefail
native=$1
wine_runner=$2
prefix=$3
probe_exe=$4
work=$5

if [ ! -x "$native" ]; then
  echo "the Linux probe $native is missing: build the default preset first"
  echo "(bash scripts/test.sh builds it before the Windows build)"
  exit 1
fi

rm -rf "${work:?}"
mkdir -p "$work/linux"
TMPDIR=$work/linux "$native" "$work/linux-results.txt"

windows_dump=$prefix/drive_c/Temp/su.txt
bash "$wine_runner" "$prefix" --prepare
rm -f "$windows_dump"
bash "$wine_runner" "$prefix" "$probe_exe" "unix:$work/windows-results.txt"

status=0
if cmp -s "$work/linux-results.txt" "$work/windows-results.txt"; then
  echo "results: $(wc -l <"$work/linux-results.txt") lines, identical"
else
  echo "results differ (< Linux, > Windows):"
  diff "$work/linux-results.txt" "$work/windows-results.txt" || true
  status=1
fi

linux_dump=$work/linux/su.txt
for dump in "$linux_dump" "$windows_dump"; do
  if [ ! -s "$dump" ]; then
    echo "no triangle dump at $dump"
    exit 1
  fi
done
lines=$(wc -l <"$windows_dump")
crlf=$(grep -c $'\r$' "$windows_dump" || true)
all_cr=$(tr -cd '\r' <"$windows_dump" | wc -c)
if [ "$crlf" -ne "$lines" ] || [ "$all_cr" -ne "$lines" ]; then
  echo "the Windows dump does not end each of its $lines lines with CR LF ($crlf do, $all_cr CR in all)"
  status=1
fi
sed 's/\r$//' "$windows_dump" >"$work/windows-dump-lf.txt"
if cmp -s "$linux_dump" "$work/windows-dump-lf.txt"; then
  echo "triangle dump: $lines lines, identical apart from the line ends"
else
  echo "triangle dumps differ (< Linux, > Windows):"
  diff "$linux_dump" "$work/windows-dump-lf.txt" || true
  status=1
fi
exit $status
