#!/usr/bin/python3
"""Turns spinview_bench's JSON output into the figures the README shows.

Prints each target's figure as a ratio to its yardstick of the same run
(the machine's speed drifts, the ratios much less), and plots load time
against file size for our loader, the reference reader and tinyobjloader.

    bench/report.py RESULTS.json [PLOT.png]
"""
import json
import re
import sys

FULL = "2"      # the 65,536-vertex, 131,072-face torus
TIMES_4 = "3"   # the same with its face list four times over

LOADERS = {
    "Load_Ours_First": "spinview, first load",
    "Load_Ours_Warm": "spinview, warm",
    "Load_Reference_First": "whole file + from_chars, first load",
    "Load_Reference_Warm": "whole file + from_chars, warm",
    "Load_TinyObj": "tinyobjloader, OBJ of the same mesh",
}


def medians(benchmarks):
    """Each benchmark's median run (its only run without repetitions), by
    name without the "/iterations:..." and "/manual_time" suffixes."""
    runs = {}
    for run in benchmarks:
        if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
            continue
        name = re.sub(r"/(iterations:\d+|manual_time)", "", run.get("run_name", run["name"]))
        if run.get("aggregate_name") == "median" or name not in runs:
            runs[name] = run
    return runs


def report(runs):
    def ms(name):
        return runs[name]["real_time"] if name in runs else float("nan")

    def counter(name, key):
        return runs[name].get(key, float("nan")) if name in runs else float("nan")

    full = "/" + FULL
    lines = [
        ("Load, warm: ours / reference", ms("Load_Ours_Warm" + full) / ms("Load_Reference_Warm" + full), "<= 1.3"),
        ("Load, first: ours / reference", ms("Load_Ours_First" + full) / ms("Load_Reference_First" + full), "<= 1.3"),
        ("Load: tinyobjloader / ours, first", ms("Load_TinyObj" + full) / ms("Load_Ours_First" + full), ">= 4"),
        ("Normals, ns per face", counter("Normals", "per_face") * 1e9, "<= 10"),
        ("Normals: face normals alone, ns per face", counter("Normals_Faces", "per_face") * 1e9, "-"),
        ("Normals: vertex normals alone, ns per face", counter("Normals_Vertices", "per_face") * 1e9, "-"),
        ("Normals / plain single-precision face normals",
         counter("Normals", "per_face") / counter("Normals_PlainSingle", "per_face"), "-"),
        ("Frame: ours / minimal loop", counter("Frame_OursAgainstMinimalLoop", "ratio"), "<= 1.1"),
        ("Start-up to first frame, ms", ms("StartUp_Ours" + full), "<= 200"),
        ("Start-up: ours / floor (Qt window, menu bar, GL)", counter("StartUp_OursAgainstFloor", "ratio"), "-"),
        ("Start-up: ours / f3d", ms("StartUp_Ours" + full) / ms("StartUp_F3d" + full), "<= 0.25"),
        ("Peak resident less mesh arrays, MiB, 131k faces", counter("StartUp_Ours" + full, "base_kib") / 1024, "-"),
        ("Peak resident less mesh arrays, MiB, 524k faces",
         counter("StartUp_Ours/" + TIMES_4, "base_kib") / 1024, "the same"),
    ]
    print("| Figure | This run | Target |")
    print("|---|---|---|")
    for label, value, target in lines:
        print(f"| {label} | {value:.2f} | {target} |")


def plot(benchmarks, output):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    runs = medians(benchmarks)
    figure, axes = plt.subplots(figsize=(7, 4.5), dpi=110)
    for loader, label in LOADERS.items():
        data = sorted((run["file_bytes"] / 1e6, run["real_time"])
                      for name, run in runs.items() if name.split("/")[0] == loader)
        if data:
            sizes, times = zip(*data)
            axes.plot(sizes, times, marker="o", label=label)
    # Logarithmic, so that equal gaps are equal ratios at every size.
    axes.set_xscale("log")
    axes.set_yscale("log")
    axes.set_xlabel("file size (MB)")
    axes.set_ylabel("load time (ms, median)")
    axes.set_title("Loading a torus of 8k to 524k faces")
    axes.grid(True, alpha=0.3)
    axes.legend()
    figure.tight_layout()
    figure.savefig(output)


def main(argv):
    if len(argv) not in (2, 3):
        sys.exit(__doc__)
    with open(argv[1]) as file:
        benchmarks = json.load(file)["benchmarks"]
    report(medians(benchmarks))
    if len(argv) == 3:
        plot(benchmarks, argv[2])


if __name__ == "__main__":
    main(sys.argv)
