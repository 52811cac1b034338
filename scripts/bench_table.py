#!/usr/bin/env python3
"""Prints one Markdown table of the benchmark results in a folder.

The folder holds one sub-folder per program with one Google Benchmark JSON file per
benchmark (<program>/<nnn>.json, in the order they ran) and, optionally,
peak_memory.jsonl (one JSON object per line from buildall_peak_memory).
With repetitions the table shows the median and the coefficient of variation of the
wall-clock time over the repetitions; without, the single result.
"""
import json
import pathlib
import sys

STANDARD = {
    "name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
    "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit", "aggregate_name",
    "aggregate_unit", "label", "error_occurred", "error_message",
}


def number(value):
    if isinstance(value, float) and value.is_integer():
        value = int(value)
    if isinstance(value, int):
        return f"{value:,}".replace(",", " ")
    return f"{value:.3g}"


def duration(value, unit):
    return f"{value:.3g} {unit}" if value < 100 else f"{value:.0f} {unit}"


def rows_of(results):
    """(name, result, cv or None, repetitions) per benchmark, in the order they ran."""
    medians, cvs, singles, order = {}, {}, {}, []
    for b in results["benchmarks"]:
        run = b.get("run_name", b["name"])
        if run not in order:
            order.append(run)
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                medians[run] = b
            elif b.get("aggregate_name") == "cv":
                cvs[run] = b
        else:
            singles.setdefault(run, b)
    for run in order:
        if run in medians:
            yield run, medians[run], cvs.get(run), medians[run].get("repetitions", 1)
        elif run in singles:
            yield run, singles[run], None, 1


def main():
    folder = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build/release/bench-results")
    # Each program's runs joined into one result; a run that failed before writing
    # leaves an empty file.
    results_of = {}
    for program in sorted(p for p in folder.iterdir() if p.is_dir()):
        for path in sorted(program.glob("*.json")):
            text = path.read_text().strip()
            if not text:
                continue
            run = json.loads(text)
            joined = results_of.setdefault(program.name, {"context": run["context"], "benchmarks": []})
            joined["benchmarks"].extend(run["benchmarks"])
    if not results_of:
        sys.exit(f"no benchmark results in {folder}")
    context = next(iter(results_of.values()))["context"]
    print(f"Benchmarks of {context.get('date', '?')} on {context.get('host_name', '?')}: "
          f"{context.get('num_cpus', '?')} CPUs at {context.get('mhz_per_cpu', '?')} MHz, "
          f"load average {', '.join(f'{x:.2f}' for x in context.get('load_avg', []))} at the start.\n")
    for program, results in results_of.items():
        rows = list(rows_of(results))
        if not rows:
            continue
        reps = max(r[3] for r in rows)
        print(f"#### {program}\n")
        timing = "median time" if reps > 1 else "time"
        print(f"| benchmark | {timing} | CPU | {'spread (cv) | ' if reps > 1 else ''}counters |")
        print("|---|---:|---:|" + ("---:|" if reps > 1 else "") + "---|")
        for run, b, cv, _ in rows:
            if b.get("error_occurred"):
                cells = [run, "skipped", "", b.get("error_message", "")]
                if reps > 1:
                    cells.insert(3, "")
                print("| " + " | ".join(cells) + " |")
                continue
            unit = b.get("time_unit", "ns")
            counters = ", ".join(f"{k} {number(v)}" for k, v in b.items() if k not in STANDARD)
            if b.get("label"):
                counters = (counters + "; " if counters else "") + b["label"]
            cells = [run, duration(b["real_time"], unit), duration(b["cpu_time"], unit)]
            if reps > 1:
                cells.append(f"{100 * cv['real_time']:.1f} %" if cv else "")
            cells.append(counters)
            print("| " + " | ".join(cells) + " |")
        print()
    memory = folder / "peak_memory.jsonl"
    if memory.exists():
        print("#### buildall_peak_memory\n")
        print("| sketch | strokes | resolution | triangles | peak RSS before | after previews | after BuildAll | BuildAll + gather |")
        print("|---|---:|---:|---:|---:|---:|---:|---:|")
        for line in memory.read_text().splitlines():
            if not line.strip():
                continue
            m = json.loads(line)
            mib = lambda k: f"{m[k] / 1024:.1f} MiB"
            print(f"| {m['name']} | {m['strokes']} | {m['resolution']} | {number(m['triangles'])} | "
                  f"{mib('baselineKiB')} | {mib('afterPreviewsKiB')} | {mib('afterBuildAllKiB')} | "
                  f"{m['buildAllSeconds'] * 1000:.0f} ms |")
        print()


if __name__ == "__main__":
    main()
