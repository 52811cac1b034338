#!/usr/bin/env bash
# Where the time of a stroke and of a BuildAll goes: records the stroke and BuildAll
# benchmarks of the release build with perf (call chains unwound from DWARF), sorts
# every sample into a stage of the pipeline (scripts/stage_profile.py: skeleton, warp
# fit, polygonisation, weld, decimation, gathering) and prints one table per case.
# The recordings and the tables (stages.md) are kept in build/release/profile.
#
# ORVENNA_JOBS: parallel build jobs (default: the number of processors).
# ORVENNA_PROFILE_SECONDS: timed seconds per case (default 3).
# perf needs permission to sample the process: root, or kernel.perf_event_paranoid <= 2.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=${ORVENNA_JOBS:-$(nproc)}
seconds=${ORVENNA_PROFILE_SECONDS:-3}
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"

out=build/release/profile
rm -rf "$out"
mkdir -p "$out"
stroke_region=(--region orvenna::Scene::addStroke --region orvenna::Scene::gatherMesh)
build_region=(--region orvenna::Scene::buildAll)

# name | program | benchmark | title; the region follows from the program.
cases=(
  "stroke-circle|stroke_bench|strokeToPreview/circle|Stroke to first preview: the circle fixture (48 points, radius 0.5)"
  "stroke-Y|stroke_bench|strokeToPreview/Y|Stroke to first preview: the Y outline (86 points)"
  "stroke-circle256|stroke_bench|strokeToPreview/circle256/sameSize|Stroke to first preview: a circle of 256 points, radius 0.5"
  "stroke-teddy-body|examples_bench|strokeToPreview/teddy/0|Stroke to first preview: the teddy's body (an ellipse of 47 points)"
  "buildall-teddy|examples_bench|buildAll/teddy|BuildAll: the teddy example (six strokes, three of them mirrored)"
  "buildall-relief|examples_bench|buildAll/relief|BuildAll: the relief example (one stroke with painted relief)"
  "buildall-five|scene_bench|buildAll/fiveStrokesOneDifference/res40|BuildAll: five overlapping strokes, one difference, resolution 40"
  "buildall-two|scene_bench|buildAll/twoStrokeDifference/res40|BuildAll: a two-stroke difference, resolution 40"
)

: >"$out/stages.md"
for entry in "${cases[@]}"; do
  IFS='|' read -r name program benchmark title <<<"$entry"
  case "$benchmark" in
    strokeToPreview/*) region=("${stroke_region[@]}") ;;
    *) region=("${build_region[@]}") ;;
  esac
  echo "== $title" >&2
  perf record -q -F 499 --call-graph dwarf,32768 -o "$out/$name.data" -- \
    "build/release/bench/$program" --benchmark_filter="^${benchmark}\$" --benchmark_min_time="$seconds" \
    --benchmark_out="$out/$name.json" --benchmark_out_format=json >&2
  perf script -i "$out/$name.data" -F ip,sym 2>/dev/null |
    python3 scripts/stage_profile.py "${region[@]}" --benchmark-json "$out/$name.json" --title "$title" |
    tee -a "$out/stages.md"
done
