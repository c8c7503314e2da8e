#!/usr/bin/env python3
"""Prints the propagation benchmarks beside MLIR's TOSA shape inference.

Arguments: a results folder holding prop.json (ovc_prop_bench,
--benchmark_format=json), prop.mem (its "--memory 1000000" lines) and
mlir.json (bench/mlir_tosa.py).  The targets: ours at most half of MLIR's
time per operation at every N; ns per node at N=10^6 within 15% of N=10^4;
at most 64 bytes of the pass's own memory per node on the broadcasting
function.
"""
import json
import os
import sys

from compare import load

LINEAR_N, LINEAR_BASE = 1000000, 10000
RATIO_TARGET, LINEAR_TARGET, MEMORY_TARGET = 0.5, 1.15, 64.0


def memory(path):
    values = {}
    try:
        for line in open(path):
            parts = line.split()
            if len(parts) == 2:
                values[parts[0]] = float(parts[1])
    except (OSError, ValueError):
        pass
    return values


def mark(ok):
    return "met" if ok else "NOT met"


def main():
    out = sys.argv[1]
    ours = load(os.path.join(out, "prop.json"), "ns_per_op")
    try:
        mlir = json.load(open(os.path.join(out, "mlir.json")))
    except (OSError, ValueError):
        mlir = {"error": "no mlir.json"}
    theirs = {r["n"]: r for r in mlir.get("rows", [])}
    sizes = sorted({k[1] for k in ours if k[1] != "BigO"} | set(theirs))
    print("propagation, ns per operator node (ours: the pass alone; MLIR: the TosaInferShapes pass alone):")
    print(f"{'N':>9} {'ours':>9} {'ns/node':>8} {'mix':>9} {'MLIR':>9} {'ours/MLIR':>10} {'mix/MLIR':>9}")
    ratios = []
    for n in sizes:
        mine = ours.get(("BM_PropagateBroadcast", n), {})
        mix = ours.get(("BM_PropagateMix", n), {}).get("ns_per_op")
        other = theirs.get(n, {}).get("ns_per_op")
        op = mine.get("ns_per_op")
        ratio = op / other if op and other else float("nan")
        mix_ratio = mix / other if mix and other else float("nan")
        if op and other:
            ratios.append((n, ratio))
        print(f"{n:>9} {op or 0:>9.0f} {mine.get('ns_per_node') or 0:>8.0f} {mix or 0:>9.0f} {other or 0:>9.0f}"
              f" {ratio:>10.2f} {mix_ratio:>9.2f}")
    if mlir.get("error"):
        print(f"MLIR: {mlir['error']}")
    elif len(ratios) < len(sizes):
        print("no figure of one side for some N (see prop.json and mlir.json)")
    worst = max((r for _, r in ratios), default=float("nan"))
    print(f"ours/MLIR per op, worst over N: {worst:.2f} (target <= {RATIO_TARGET}):"
          f" {mark(bool(ratios) and len(ratios) == len(sizes) and worst <= RATIO_TARGET)}")
    for bm in ("BM_PropagateBroadcast", "BM_PropagateMix"):
        hi, lo = ours.get((bm, LINEAR_N)), ours.get((bm, LINEAR_BASE))
        if hi and lo:
            r = hi["ns_per_node"] / lo["ns_per_node"]
            print(f"{bm}: ns/node at N=10^6 / N=10^4 = {r:.2f} (target <= {LINEAR_TARGET}):"
                  f" {mark(r <= LINEAR_TARGET)}; fitted complexity {ours.get((bm, 'BigO'), {}).get('big_o', '?')}")
    mem = memory(os.path.join(out, "prop.mem"))
    if "scratch_reserved_B_per_node" in mem:
        own = mem["scratch_reserved_B_per_node"] + max(mem.get("added_reserved_B_per_node", 0.0), 0.0)
        print(f"pass memory per node, broadcasting function of {mem.get('nodes', 0):.0f} nodes:"
              f" scratch pool {mem['scratch_reserved_B_per_node']:.1f} reserved"
              f" ({mem.get('scratch_peak_B_per_node', 0):.1f} peak in use), nodes and types the rewrites add"
              f" {mem.get('added_reserved_B_per_node', 0):.1f} reserved ({mem.get('added_inuse_B_per_node', 0):.1f}"
              f" in use) = {own:.1f} B (target <= {MEMORY_TARGET:.0f}): {mark(own <= MEMORY_TARGET)}")
    if "mix_scratch_reserved_B_per_node" in mem:
        print(f"  the same on the mix: scratch pool {mem['mix_scratch_reserved_B_per_node']:.1f} reserved, added"
              f" {mem.get('mix_added_reserved_B_per_node', 0):.1f} reserved")


if __name__ == "__main__":
    main()
