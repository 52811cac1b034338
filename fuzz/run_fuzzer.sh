#!/usr/bin/env bash
# Runs one fuzz target for a fixed time from its seed corpus and fails on any finding
# (a crash, a sanitizer report, a leak, a failed check of the target, an input that
# runs longer than 60 s or allocates more than 2 GB):
#
#   run_fuzzer.sh <target> <seed corpus folder> <work folder> <seconds> [libFuzzer options]
#
# New inputs go to <work folder>/corpus (the seed corpus in the source tree is only
# read) and what a finding leaves to <work folder>/findings. A short summary of the
# executions is printed at the end.
set -euo pipefail
if [ $# -lt 4 ]; then
  echo "usage: $0 <target> <seed corpus> <work folder> <seconds> [libFuzzer options]" >&2
  exit 2
fi
target=$1
seeds=$2
work=$3
seconds=$4
shift 4
mkdir -p "$work/corpus" "$work/findings"
symbolizer=$(command -v llvm-symbolizer || ls /usr/lib/llvm-*/bin/llvm-symbolizer 2>/dev/null | head -1 || true)
if [ -n "$symbolizer" ]; then export ASAN_SYMBOLIZER_PATH=$symbolizer; fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
log=$work/last-run.log
status=0
"$target" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -malloc_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$work/findings/" "$@" "$work/corpus" "$seeds" >"$log" 2>&1 || status=$?
grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' "$log" || true
if [ $status -ne 0 ]; then
  echo "$(basename "$target") found something (status $status); the end of its log ($log):"
  tail -n 60 "$log"
fi
exit $status
