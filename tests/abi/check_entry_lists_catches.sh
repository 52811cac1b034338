#!/usr/bin/env bash
# The entry-point check itself: on a small planted tree (a header of three entry
# points, the hosts' list, Python's signatures, the exported names) it passes the
# sound tree and fails each kind of copy that misses or mistypes an entry, naming it.
set -euo pipefail
check="$(dirname "$0")/check_entry_lists.py"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

plant() {
  cat >"$tree/designer.h" <<'H'
/* A comment that mentions ORVENNA_API int32_t Ignored(void); is not a declaration. */
ORVENNA_API bool TakeErrorFlag(void);
ORVENNA_API void AddStroke(int32_t count, const float* xs, const float* ys, float w, float x, float y,
                           float z);
ORVENNA_API const char* GetLastErrorMessage(void);
H
  cat >"$tree/entries.inc" <<'L'
// the list
ORVENNA_ENTRY(TakeErrorFlag, required, bool())
ORVENNA_ENTRY(AddStroke, required, void(int32_t, const float*, const float*, float, float, float, float))
ORVENNA_ENTRY(GetLastErrorMessage, optional, const char*())
L
  cat >"$tree/library.py" <<'P'
_F = _I = _B = _P = _S = None
SIGNATURES = {
    "TakeErrorFlag": (_B, []),
    "AddStroke": (None, [_I, _P, _P] + [_F] * 4),
    "GetLastErrorMessage": (_S, []),
}
P
  printf 'TakeErrorFlag\nAddStroke\nGetLastErrorMessage\n' >"$tree/exports.txt"
}

run_check() { python3 "$check" "$tree/designer.h" "$tree/entries.inc" "$tree/library.py" "$tree/exports.txt"; }

plant
run_check >/dev/null || { echo "the sound tree was refused"; run_check; exit 1; }

# expect_refused <what> <text the report must hold> <file> <sed expression>
expect_refused() {
  plant
  sed -i "$4" "$tree/$3"
  if run_check >"$tree/out"; then
    echo "not refused: $1"
    exit 1
  fi
  grep -qF "$2" "$tree/out" || { echo "no report holding '$2' for: $1"; cat "$tree/out"; exit 1; }
}
expect_refused "the list misses an entry" "entries.inc: AddStroke is missing" entries.inc '/AddStroke/d'
expect_refused "the list mistypes a parameter" "entries.inc: AddStroke is void(int32_t, float*" \
  entries.inc 's/const float\*, const float\*/float*, const float*/'
expect_refused "the list mistypes a result" "entries.inc: GetLastErrorMessage is char*()" \
  entries.inc 's/const char\*()/char*()/'
expect_refused "the list names an unknown use" "unknown use sometimes" entries.inc 's/optional/sometimes/'
expect_refused "the list holds an entry the header lacks" "Extra is not declared in the header" \
  entries.inc '$a ORVENNA_ENTRY(Extra, required, void())'
expect_refused "Python misses an entry" "SIGNATURES: GetLastErrorMessage is missing" library.py '/GetLastErrorMessage/d'
expect_refused "Python mistypes an argument" "SIGNATURES: AddStroke is None(int32_t, pointer, pointer, float, float, float, int32_t)" \
  library.py 's/\[_F\] \* 4/[_F] * 3 + [_I]/'
expect_refused "Python mistypes a result" "SIGNATURES: TakeErrorFlag is int32_t()" library.py 's/(_B, \[\])/(_I, [])/'
expect_refused "the library lacks an export" "GetLastErrorMessage is declared but not exported" exports.txt '/GetLastErrorMessage/d'
expect_refused "the library exports more" "Hidden is exported but not declared" exports.txt '$a Hidden'
expect_refused "the header declares one more" "entries.inc: GetWorkLimit is missing" \
  designer.h '$a ORVENNA_API int32_t GetWorkLimit(void);'
echo "the entry-point check refuses every kind of missing or mistyped copy"
