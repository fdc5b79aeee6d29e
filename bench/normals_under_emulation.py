#!/usr/bin/python3
"""Compares the normals on arm64 with those on x86-64 under the same
emulation: runs normals_bench of an x86-64 build under qemu-x86_64-static
and of an arm64 build under qemu-aarch64-static, in alternating rounds on
one machine, and prints each figure's median per face and the ratio.

    bench/normals_under_emulation.py X86_BUILD ARM64_BUILD [ROUNDS]
"""
import json
import statistics
import subprocess
import sys

EMULATORS = {
    "x86-64": ["qemu-x86_64-static"],
    "arm64": ["qemu-aarch64-static", "-L", "/"],
}


def run(emulator, build):
    """One run of every benchmark: its time per face in ns, by name."""
    output = subprocess.run(emulator + [f"{build}/bench/normals_bench", "--benchmark_format=json"],
                            check=True, capture_output=True, text=True).stdout
    return {b["name"]: b["per_face"] * 1e9 for b in json.loads(output)["benchmarks"]}


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    builds = {"x86-64": sys.argv[1], "arm64": sys.argv[2]}
    rounds = int(sys.argv[3]) if len(sys.argv) == 4 else 5
    figures = {target: {} for target in builds}
    for _ in range(rounds):
        for target, build in builds.items():
            for name, ns in run(EMULATORS[target], build).items():
                figures[target].setdefault(name, []).append(ns)
    print(f"| Figure, ns per face, medians of {rounds} | x86-64 | arm64 | arm64 / x86-64 |")
    print("|---|---|---|---|")
    for name, runs in figures["x86-64"].items():
        x86, arm64 = statistics.median(runs), statistics.median(figures["arm64"][name])
        print(f"| {name} | {x86:.0f} | {arm64:.0f} | {arm64 / x86:.2f} |")


if __name__ == "__main__":
    main()
