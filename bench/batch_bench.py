#!/usr/bin/env python3
"""Batch throughput: sketches a second converted by ``orvenna batch``, by
``orvenna.batch.convert`` on its local pool and through a Dask LocalCluster, for 1, 2,
4 and 8 jobs (workers), the scaling against one job, and Dask's cost per task
against the local pool's.

    bench/batch_bench.py BUILD_FOLDER [--sketches N]

BUILD_FOLDER holds orvenna and libOrvennaDesigner.so (e.g. build/release, or
build/default). The sketches are generated: one to three random ellipses with every
combine mode at resolution 30, the previews exported as glb.
"""

import argparse
import json
import os
import random
import subprocess
import sys
import tempfile
import time
from pathlib import Path


def sketches(folder: Path, count: int) -> None:
    rng = random.Random(7)
    modes = ("union", "intersection", "subtract", "subtract-from")
    for i in range(count):
        strokes = []
        for s in range(rng.randint(1, 3)):
            stroke = {"ellipse": {"centre": [rng.uniform(-0.2, 0.2), rng.uniform(-0.2, 0.2)],
                                  "radii": [rng.uniform(0.3, 0.5), rng.uniform(0.3, 0.5)]}}
            if s:
                stroke["mode"] = rng.choice(modes)
            strokes.append(stroke)
        (folder / f"s{i:04d}.json").write_text(json.dumps({"resolution": 30, "strokes": strokes}))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--sketches", type=int, default=200)
    args = parser.parse_args()
    build = Path(args.build).resolve()
    library = str(build / "libOrvennaDesigner.so")
    sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "python"))
    from dask.distributed import Client, LocalCluster

    from orvenna import batch

    work = Path(tempfile.mkdtemp(prefix="orvenna-batch-bench-"))
    inputs = work / "in"
    inputs.mkdir()
    sketches(inputs, args.sketches)
    print(f"{args.sketches} sketches, {os.cpu_count()} processors, load average "
          f"{' '.join(f'{v:.2f}' for v in os.getloadavg())}")
    print(f"{'jobs':>4} {'orvenna batch':>14} {'python pool':>12} {'dask cluster':>13}   (sketches a second)")
    base = {}
    for jobs in (1, 2, 4, 8):
        rates = []
        start = time.perf_counter()
        subprocess.run([str(build / "orvenna"), "batch", str(inputs), "-o", str(work / f"cli{jobs}"), "--jobs",
                        str(jobs), "--library", library], check=True, capture_output=True)
        rates.append(args.sketches / (time.perf_counter() - start))
        start = time.perf_counter()
        batch.convert([inputs], work / f"pool{jobs}", jobs=jobs, library=library)
        rates.append(args.sketches / (time.perf_counter() - start))
        with LocalCluster(n_workers=jobs, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
                Client(cluster) as client:
            client.run(lambda: None)  # the workers are up before the clock starts
            start = time.perf_counter()
            batch.convert([inputs], work / f"dask{jobs}", client=client, library=library)
            rates.append(args.sketches / (time.perf_counter() - start))
        if jobs == 1:
            base = dict(zip(("cli", "pool", "dask"), rates))
        scaling = "  ".join(f"{r / (b * jobs):.0%}" for r, b in zip(rates, base.values()))
        print(f"{jobs:>4} {rates[0]:>14.1f} {rates[1]:>12.1f} {rates[2]:>13.1f}   scaling {scaling}")
        if jobs == 1:
            print(f"     Dask's cost per task against the pool: {1000 / rates[2] - 1000 / rates[1]:+.1f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
