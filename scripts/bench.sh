#!/usr/bin/env bash
# The benchmarks: installs what is missing, builds the release preset, runs every
# benchmark program (build/release/bench/*_bench) and the peak-memory probe of a
# BuildAll, then prints one table of the results. The JSON results and the table
# (table.md) are kept in build/release/bench-results.
#
# Arguments go to every benchmark program, e.g. --benchmark_filter=strokeToPreview
# (a program with no matching benchmark runs nothing).
# ORVENNA_JOBS: parallel build jobs (default: the number of processors).
# ORVENNA_BENCH_REPETITIONS: runs of each benchmark (default 3); the table shows the
# median and the spread.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=${ORVENNA_JOBS:-$(nproc)}
repetitions=${ORVENNA_BENCH_REPETITIONS:-3}
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"

out=build/release/bench-results
rm -rf "$out"
mkdir -p "$out"
for program in build/release/bench/*_bench; do
  name=$(basename "$program")
  echo "== $name" >&2
  "$program" --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/$name.json" --benchmark_out_format=json "$@"
done
echo "== buildall_peak_memory" >&2
for sketch in $(build/release/bench/buildall_peak_memory --list); do
  build/release/bench/buildall_peak_memory "$sketch" | tee -a "$out/peak_memory.jsonl"
done
echo >&2
python3 scripts/bench_table.py "$out" | tee "$out/table.md"
