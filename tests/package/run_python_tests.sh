#!/usr/bin/env bash
# The Python package as a person installs and uses it, on Debian's Python:
#  1. the README's install lines, as written, in a copy of python/ (so that the
#     build leaves nothing in the source tree): a virtual environment of Debian's
#     /usr/bin/python3 that sees Debian's numpy and pytest, and `pip install
#     --no-build-isolation ./python` into it. pip is given no package index and no
#     other place to find packages (as on a machine without network): the lines
#     must work with what Debian installed, whatever python3 comes first on PATH;
#  2. pytest on python/tests with that environment's interpreter, against the
#     library, the orvenna program and the tracer library of this build (the
#     package finds the tracer beside the library; the tests that check how it is
#     found are told its file);
#  3. the README's Python lines, run as written.
#
#   run_python_tests.sh <build folder> <source folder> <library> <orvenna> <work folder> <tracer>
set -euo pipefail
if [ $# -ne 6 ]; then
  echo "usage: $0 <build folder> <source folder> <library> <orvenna> <work folder> <tracer>" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
library=$3
program=$4
work=$5
tracer=$6
rm -rf "${work:?}"
mkdir -p "$work/readme"
work=$(cd "$work" && pwd)
snippet() { bash "$source/tests/package/readme_snippet.sh" "$source/README.md" "$1"; }

# pip without an index or other links, and no byte code or caches in the source tree.
unset PIP_FIND_LINKS PIP_INDEX_URL PIP_EXTRA_INDEX_URL PIP_CONFIG_FILE
export PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1
export PYTHONDONTWRITEBYTECODE=1
unset PYTHONPATH ORVENNA_LIBRARY ORVENNA_TRACER_LIBRARY

echo "== the README's install lines"
cp -r "$source/python" "$work/readme/python"
snippet install-python.sh >"$work/readme/install.sh"
# The copy is a git work tree with the project's .gitignore, so that what the lines
# leave behind shows as untracked files.
cp "$source/.gitignore" "$work/readme/.gitignore"
git -C "$work/readme" init -q
git -C "$work/readme" add -A
git -C "$work/readme" -c user.name=test -c user.email=test@orvenna.example commit -qm "the sources"
(cd "$work/readme" && bash -e install.sh) >"$work/install.log" 2>&1 || {
  cat "$work/install.log"
  echo "FAILED: the README's install lines"
  exit 1
}
left=$(git -C "$work/readme" status --porcelain --untracked-files=all)
if [ -n "$left" ]; then
  echo "FAILED: the README's install lines leave files that git does not ignore:"
  printf '%s\n' "$left" | head -n 20
  exit 1
fi
echo "the install left nothing for git to show ($(git -C "$work/readme" status --porcelain --ignored | wc -l) ignored entries)"
python=$work/readme/.venv/bin/python
installed=$("$python" -P -c 'import orvenna, os; print(os.path.dirname(orvenna.__file__))')
case "$installed" in
  "$work/readme/.venv/"*) echo "installed into $installed" ;;
  *) echo "FAILED: orvenna is imported from $installed, not from the environment"; exit 1 ;;
esac

echo "== pytest"
status=0
(cd "$work" && ORVENNA_LIBRARY=$library ORVENNA_PROGRAM=$program ORVENNA_EXAMPLES=$source/examples \
  ORVENNA_BUILT_TRACER=$tracer "$python" -P -m pytest -p no:cacheprovider -v --rootdir "$source/python" "$source/python/tests") || status=1

echo "== the README's Python lines"
snippet hello.py >"$work/readme/hello.py"
if out=$(cd "$work/readme" && ORVENNA_LIBRARY=$library "$python" -P hello.py 2>&1) && [ -s "$work/readme/hello.glb" ]; then
  echo "hello.py: $out"
else
  echo "FAILED: the README's Python lines: $out"
  status=1
fi
exit $status
