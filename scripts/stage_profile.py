#!/usr/bin/env python3
"""Sorts the samples of a perf recording into the stages of the modelling pipeline.

Reads the output of `perf script -F ip,sym` (samples with call chains, innermost frame
first) on standard input. Only samples whose chain passes through one of the region
functions (--region, e.g. orvenna::Scene::buildAll) count; each is given to the
innermost stage function on its chain:

  skeleton                          orvenna::buildContourSkeleton
  warp fit: surface targets         orvenna::projectToSurface, or the blob's own
                                    orvenna::BlobShape::projectSamples
  warp fit: raster                  orvenna::WarpMap::build
  polygonisation: field sampling    orvenna::polygoniseShape, through a field read
  polygonisation: marching cubes    orvenna::polygoniseShape, anything else (cells,
                                    their small welds, the lattice loops)
  weld                              orvenna::weldVertices called by polygoniseShape
  decimation: edge collapses        orvenna::decimate, in its collapse loop (sorting,
                                    selecting and collapsing edges)
  decimation: sliver flips          orvenna::decimate, searching for and flipping
                                    sliver diagonals (findSliverEdge, flipEdge)
  decimation: set-up and write-back orvenna::decimate, anything else (the adjacency
                                    mesh filled and read back, vertices welded)
  gathering                         orvenna::Scene::gatherMesh (copies, colours, normals)
  other                             the rest of the region (chain set-up, relief raster)

Prints a Markdown table of samples, share and, with --time-ms (the time of one
operation) or --benchmark-json (the Google Benchmark JSON output of the recorded run,
whose first result gives that time), milliseconds per operation.
"""
import argparse
import json
import sys

STAGES = [
    "skeleton",
    "warp fit: surface targets",
    "warp fit: raster",
    "polygonisation: field sampling",
    "polygonisation: marching cubes",
    "weld",
    "decimation: edge collapses",
    "decimation: sliver flips",
    "decimation: set-up and write-back",
    "gathering",
    "other",
]

SLIVER_FLIPS = ("orvenna::flipSlivers", "orvenna::findSliverEdge", "orvenna::flipEdge")
FIELD_READS = ("sampleCell", "valueAtCell", "valueAt", "::sample", "sphereField")


def read_samples(stream):
    """Yields each sample's call chain as a list of symbols, innermost first."""
    chain = []
    for line in stream:
        line = line.strip()
        if not line:
            if chain:
                yield chain
            chain = []
            continue
        parts = line.split(None, 1)
        symbol = parts[1] if len(parts) > 1 else "[unknown]"
        if symbol.endswith(" (inlined)"):
            symbol = symbol[: -len(" (inlined)")]
        chain.append(symbol)
    if chain:
        yield chain


def classify(chain, regions):
    """The stage of a chain, or None when it lies outside every region."""
    if not any(frame in regions for frame in chain):
        return None
    for i, frame in enumerate(chain):
        if frame == "orvenna::decimate":
            below = chain[:i]
            if any(callee in SLIVER_FLIPS for callee in below):
                return "decimation: sliver flips"
            if "orvenna::runDecimationLoop" in below:
                return "decimation: edge collapses"
            return "decimation: set-up and write-back"
        if frame == "orvenna::polygoniseShape":
            if i > 0 and chain[i - 1] == "orvenna::weldVertices":
                return "weld"
            if any(any(mark in callee for mark in FIELD_READS) for callee in chain[:i]):
                return "polygonisation: field sampling"
            return "polygonisation: marching cubes"
        if frame in ("orvenna::projectToSurface", "orvenna::BlobShape::projectSamples"):
            return "warp fit: surface targets"
        if frame == "orvenna::WarpMap::build":
            return "warp fit: raster"
        if frame == "orvenna::buildContourSkeleton":
            return "skeleton"
        if frame == "orvenna::Scene::gatherMesh":
            return "gathering"
        if frame in regions:
            return "other"
    return "other"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--region", action="append", required=True,
                        help="a function whose samples count (repeat for several)")
    parser.add_argument("--time-ms", type=float, help="time of one operation in milliseconds")
    parser.add_argument("--benchmark-json", help="JSON output of the recorded benchmark run")
    parser.add_argument("--title", default="", help="a heading printed above the table")
    parser.add_argument("--json", help="also write the counts to this file")
    args = parser.parse_args()

    if args.benchmark_json and args.time_ms is None:
        with open(args.benchmark_json) as f:
            first = json.load(f)["benchmarks"][0]
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[first.get("time_unit", "ns")]
        args.time_ms = first["real_time"] * scale

    counts = dict.fromkeys(STAGES, 0)
    total = outside = 0
    for chain in read_samples(sys.stdin):
        total += 1
        stage = classify(chain, set(args.region))
        if stage is None:
            outside += 1
        else:
            counts[stage] += 1
    inside = total - outside

    if args.title:
        print(f"### {args.title}\n")
    header = "| stage | samples | share |" + (" ms per operation |" if args.time_ms else "")
    print(header)
    print("|---|---:|---:|" + ("---:|" if args.time_ms else ""))
    for stage in STAGES:
        share = counts[stage] / inside if inside else 0.0
        row = f"| {stage} | {counts[stage]} | {100 * share:.1f} % |"
        if args.time_ms:
            row += f" {share * args.time_ms:.1f} |"
        print(row)
    total_row = f"| **all** | {inside} | 100 % |" + (f" {args.time_ms:.1f} |" if args.time_ms else "")
    print(total_row)
    print(f"\n{inside} of {total} samples fall in {', '.join(args.region)}; "
          "the rest are the benchmark's set-up outside the timing.\n")
    if args.json:
        with open(args.json, "w") as out:
            json.dump({"title": args.title, "time_ms": args.time_ms, "inside": inside, "total": total,
                       "stages": counts}, out, indent=1)


if __name__ == "__main__":
    main()
