#!/usr/bin/env bash
# Runs the host script on both platforms: the Linux host against the Linux build's
# shared library, natively, and the Windows host against the DLL under Wine, side
# by side. Then compares:
#  - what the two hosts print for each step: every result to the last digit printed
#    (the checks of the script, some within a tolerance, must hold on both);
#  - every file the two runs wrote, byte for byte: the exports, and the triangle
#    dump, after checking that the Windows one (written in text mode) ends each of
#    its lines with CR LF and has no other CR, and turning CR LF into LF;
#  - that every one of the ten exporters of the script wrote a file.
# Both runs stamp the same time into their COLLADA and 3MF files (SOURCE_DATE_EPOCH).
#
#   compare_host_runs.sh <linux host> <linux library> <run_in_wine.sh> <prefix>
#                        <host.exe> <dll> <script> <work folder>
set -euo pipefail
if [ $# -ne 8 ]; then
  echo "usage: $0 <linux host> <linux library> <run_in_wine.sh> <prefix> <host.exe> <dll> <script> <work folder>" >&2
  exit 2
fi
linux_host=$1
linux_library=$2
wine_runner=$3
prefix=$4
windows_host=$5
dll=$6
script=$7
work=$8
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "${work:?}"
mkdir -p "$work/windows"
export SOURCE_DATE_EPOCH=1700000000

bash "$here/run_script_host.sh" "$linux_host" "$linux_library" "$script" "$work/linux" >"$work/linux.log" 2>&1 &
linux_pid=$!
windows_dump=$prefix/drive_c/Temp/su.txt
windows_status=0
bash "$wine_runner" "$prefix" --prepare && rm -f "$windows_dump" &&
  bash "$wine_runner" "$prefix" "$windows_host" "unix:$dll" "unix:$script" "unix:$work/windows" \
    >"$work/windows.log" 2>&1 || windows_status=$?
linux_status=0
wait "$linux_pid" || linux_status=$?

status=0
for side in linux windows; do
  side_status=${side}_status
  if [ "${!side_status}" -ne 0 ]; then
    echo "the $side run failed with status ${!side_status}:"
    cat "$work/$side.log"
    status=1
  fi
done
[ $status -eq 0 ] || exit $status
echo "both hosts ran the script: $(tail -n 1 "$work/linux.log" | tr -d '\r') (Linux), $(tail -n 1 "$work/windows.log" | tr -d '\r') (Windows)"

# What the hosts print for each step.
grep '^line ' "$work/linux.log" >"$work/linux-steps.txt" || true
tr -d '\r' <"$work/windows.log" | grep '^line ' >"$work/windows-steps.txt" || true
if cmp -s "$work/linux-steps.txt" "$work/windows-steps.txt"; then
  echo "steps: $(wc -l <"$work/linux-steps.txt") printed alike"
else
  echo "the steps print differently (< Linux, > Windows):"
  diff "$work/linux-steps.txt" "$work/windows-steps.txt" || true
  status=1
fi

# The Windows triangle dump, from the prefix's C:\Temp, with its line ends checked.
if [ ! -s "$windows_dump" ]; then
  echo "no triangle dump at $windows_dump"
  exit 1
fi
lines=$(wc -l <"$windows_dump")
crlf=$(grep -c $'\r$' "$windows_dump" || true)
all_cr=$(tr -cd '\r' <"$windows_dump" | wc -c)
if [ "$crlf" -ne "$lines" ] || [ "$all_cr" -ne "$lines" ]; then
  echo "the Windows dump does not end each of its $lines lines with CR LF ($crlf do, $all_cr CR in all)"
  status=1
fi
sed 's/\r$//' "$windows_dump" >"$work/windows/su.txt"

# Every file of either run, byte for byte.
names=$( (cd "$work/linux" && ls -A; cd "$work/windows" && ls -A) | sort -u)
for name in $names; do
  linux_file=$work/linux/$name
  windows_file=$work/windows/$name
  if [ ! -f "$linux_file" ] || [ ! -f "$windows_file" ]; then
    echo "$name: written by one run only"
    status=1
  elif cmp -s "$linux_file" "$windows_file"; then
    echo "$name: $(wc -c <"$linux_file") bytes, identical"
  else
    echo "$name differs (first differing bytes: offset, Linux, Windows in octal):"
    cmp -l "$linux_file" "$windows_file" | head -n 5 || true
    if grep -Iq . "$linux_file"; then
      diff "$linux_file" "$windows_file" | head -n 20 || true
    fi
    status=1
  fi
done

# Each exporter wrote at least one of the files the script names for it.
for k in 1 2 3 4 5 6 7 8 9 10; do
  found=0
  for name in $(sed -nE "s/^ExportMesh$k \"([^\"/]+)\".*/\1/p" "$script"); do
    [ -f "$work/linux/$name" ] && found=1
  done
  if [ $found -eq 0 ]; then
    echo "no file of ExportMesh$k"
    status=1
  fi
done
exit $status
