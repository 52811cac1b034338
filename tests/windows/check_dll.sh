#!/usr/bin/env bash
# Checks the 32-bit DLL from its PE headers and code, as Windows' loader sees it:
#  1. it imports nothing but Windows' own DLLs (no mingw-w64 runtime DLL beside it);
#  2. it exports exactly the functions that the header declares with ORVENNA_API,
#     under their plain names (no leading underscore, no @n suffix);
#  3. its entry routine is the C runtime's DLL start-up, which calls DllMain, and the
#     DllMain linked in is the library's own (it builds and tears down the module
#     state), not the runtime's empty default;
#  4. the library's own code (its exported functions and every function whose name
#     holds the namespace orvenna) does no arithmetic on the x87 unit: results must not depend on its extended
#     precision. Loads, stores, conversions and fabs on x87 registers are exact and
#     allowed; the i386 calling convention returns doubles through them.
# Prints what it found and fails on any difference.
#
#   check_dll.sh <objdump> <nm> <header> <dll>
set -euo pipefail
objdump=$1
nm=$2
header=$3
dll=$4

status=0
headers=$("$objdump" -p "$dll")

# 1. Imports.
allowed="kernel32.dll msvcrt.dll user32.dll gdi32.dll advapi32.dll opengl32.dll"
imports=$(echo "$headers" | awk '/DLL Name:/ {print $3}' | sort -u)
echo "imports: $(echo $imports)"
for name in $imports; do
  lower=$(echo "$name" | tr 'A-Z' 'a-z')
  case " $allowed " in
    *" $lower "*) ;;
    *) echo "imports $name, which is not one of Windows' own DLLs ($allowed)"; status=1 ;;
  esac
done

# 2. Exports: the name table lists "[   n] Name".
declared=$(grep -E '^ORVENNA_API' "$header" | sed -E 's/\(.*//; s/.*[ *]([A-Za-z_][A-Za-z0-9_]*)$/\1/' | sort -u)
exported=$(echo "$headers" | awk '/^\[Ordinal\/Name Pointer\] Table/ {t=1; next} t && NF == 0 {t=0} t {print $NF}' | sort -u)
echo "exports: $(echo $exported)"
missing=$(comm -23 <(echo "$declared") <(echo "$exported"))
extra=$(comm -13 <(echo "$declared") <(echo "$exported"))
if [ -n "$missing" ] || [ -n "$extra" ]; then
  echo "declared but not exported: ${missing:-none}"
  echo "exported but not declared: ${extra:-none}"
  status=1
fi

# 3. Entry routine.
base=$(echo "$headers" | awk '$1 == "ImageBase" {print $2}')
entry=$(echo "$headers" | awk '$1 == "AddressOfEntryPoint" {print $2}')
entry_address=$(printf '%08x' $((16#$base + 16#$entry)))
entry_symbol=$("$nm" "$dll" | awk -v a="$entry_address" '!found && $1 == a && ($2 == "T" || $2 == "t") {print $3; found=1}')
echo "entry routine: ${entry_symbol:-none} at $entry_address"
if [ "$entry_symbol" != "_DllMainCRTStartup@12" ]; then
  echo "the entry routine is not the C runtime's DLL start-up"
  status=1
fi
# The calls made by each function, as "function callee" pairs.
calls=$("$objdump" -d --no-show-raw-insn "$dll" |
  awk '/^[0-9a-f]+ <.*>:$/ {name=$2; gsub(/[<>:]/, "", name)} /\tcall / {print name, $NF}')
if ! grep -Eq '^_*DllMainCRTStartup(@12)? <_DllMain@12>$' <<<"$calls"; then
  echo "the DLL start-up does not call DllMain"
  status=1
fi
for step in attachModule detachModule; do
  if ! grep -Eq "^_DllMain@12 <__ZN7orvenna[0-9]+${step}Ev>$" <<<"$calls"; then
    echo "DllMain does not call orvenna::$step: the library's own DllMain is not linked in"
    status=1
  fi
done

# 4. x87 arithmetic in the library's own functions.
x87=$("$objdump" -d --no-show-raw-insn "$dll" |
  awk -v exports="$(echo $exported)" '
       BEGIN {n = split(exports, e, " "); for (i = 1; i <= n; ++i) own["_" e[i]] = 1}
       /^[0-9a-f]+ <.*>:$/ {name=$2; gsub(/[<>:]/, "", name); next}
       (name ~ /7orvenna/ || name in own) && $2 ~ /^(f(i?add|i?sub|i?subr|i?mul|i?div|i?divr)p?|fsqrt|fprem1?|frndint|fscale|fsin|fcos|fsincos|fptan|fpatan|f2xm1|fyl2x|fyl2xp1)$/ {print name ": " $2}' |
  sort | uniq -c)
if [ -n "$x87" ]; then
  echo "x87 arithmetic in the library's own code (count, function, instruction):"
  echo "$x87"
  status=1
fi

if [ $status -eq 0 ]; then
  echo "$(echo "$exported" | wc -l) exports match the header; imports and entry routine as expected;"
  echo "no x87 arithmetic in the library's own code"
fi
exit $status
