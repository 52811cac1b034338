#!/usr/bin/env bash
# The benchmarks: installs what is missing, builds the release preset, runs every
# benchmark of every benchmark program (build/release/bench/*_bench) and the
# peak-memory probe of a BuildAll, then prints one table of the results. Each
# benchmark runs in a process of its own: the library keeps module state (the
# decimation's working mesh keeps its pooled records), so a benchmark would otherwise
# depend on the ones before it. The JSON results and the table (table.md) are kept in
# build/release/bench-results.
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
  mkdir -p "$out/$name"
  echo "== $name" >&2
  # The studio's benchmark needs an X server: one of its own, without a screen.
  runner=()
  if [ "$name" = studio_bench ]; then runner=(xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp"); fi
  mapfile -t benchmarks < <("${runner[@]}" "$program" "$@" --benchmark_list_tests 2>/dev/null || true)
  index=0
  for benchmark in "${benchmarks[@]}"; do
    [ -n "$benchmark" ] || continue
    index=$((index + 1))
    # The exact name as an anchored regular expression.
    pattern=$(printf '%s' "$benchmark" | sed 's/[][\.^$*+?(){}|]/\\&/g')
    "${runner[@]}" "$program" "$@" --benchmark_filter="^${pattern}\$" --benchmark_repetitions="$repetitions" \
      --benchmark_report_aggregates_only=true --benchmark_out_format=json \
      --benchmark_out="$out/$name/$(printf '%03d' "$index").json" 2>/dev/null |
      grep -Ev '^(-+|Benchmark +Time.*)$' || true
  done
done
echo "== buildall_peak_memory" >&2
for sketch in $(build/release/bench/buildall_peak_memory --list); do
  build/release/bench/buildall_peak_memory "$sketch" | tee -a "$out/peak_memory.jsonl"
done
echo >&2
python3 scripts/bench_table.py "$out" | tee "$out/table.md"
