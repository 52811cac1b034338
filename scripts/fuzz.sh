#!/usr/bin/env bash
# A long fuzzing campaign: builds the fuzz preset (installing what is missing) and runs
# each fuzz target named (all six when none is) for the given time, in libFuzzer's
# fork mode with the given number of processes, from its seed corpus and the corpus
# of earlier campaigns:
#
#   bash scripts/fuzz.sh [--seconds N] [--jobs J] [commands|off_import|sketch|skeleton|decimate|tracer ...]
#
# Defaults: 3600 seconds per target, 4 processes. The campaign's corpus, findings and
# log stay in build/fuzz/campaign/<target>/; the last line of each log gives the
# executions, the coverage and the number of crashes, timeouts and running out of
# memory. Stops at the first finding and exits with a failure status then.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=3600
jobs=4
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then targets=(commands off_import sketch skeleton decimate tracer); fi

bash scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${ORVENNA_JOBS:-8}"

symbolizer=$(command -v llvm-symbolizer || true)
if [ -n "$symbolizer" ]; then export ASAN_SYMBOLIZER_PATH=$symbolizer; fi
status=0
for target in "${targets[@]}"; do
  binary=build/fuzz/fuzz/fuzz_$target
  if [ ! -x "$binary" ]; then echo "no fuzz target $target" >&2; exit 2; fi
  work=build/fuzz/campaign/$target
  mkdir -p "$work/corpus" "$work/findings"
  log=$work/campaign.log
  echo "== $target: $seconds s, $jobs processes (log: $log)" >&2
  started=$(date -u +%Y-%m-%dT%H:%M:%SZ)
  if ! "$binary" -fork="$jobs" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 \
      -malloc_limit_mb=2048 -artifact_prefix="$work/findings/" "$work/corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
    status=1
  fi
  echo "started $started, ended $(date -u +%Y-%m-%dT%H:%M:%SZ)"
  grep -E '^#[0-9]+' "$log" | tail -n 1 || true
  if [ $status -ne 0 ]; then
    echo "$target found something; the end of its log:"
    tail -n 40 "$log"
    ls -l "$work/findings"
    break
  fi
done
exit $status
