#!/usr/bin/env python3
"""Prints the construction benchmarks side by side.

Arguments: a results folder holding ours.json (and llvm.json, gccjit.json
when the peers were built) from --benchmark_format=json, and *.mem files
with the line "peak_rss_bytes_per_stmt V" of a --memory 1000000 run.
"""
import json
import os
import sys

LINEAR_N, LINEAR_BASE = 1000000, 10000
POOL_TARGET = 400


def load(path, counter="ns_per_stmt"):
    """Rows by (benchmark, N), and (benchmark, "BigO"), of the runs that
    report counter."""
    if not os.path.exists(path):
        return {}
    rows = {}
    for b in json.load(open(path))["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") == "BigO":
            rows[(b["name"].split("/")[0], "BigO")] = b
            continue
        if b.get("run_type") == "aggregate" or counter not in b:
            continue
        name, n = b["name"].split("/")[:2]
        rows[(name, int(n))] = b
    return rows


def memory(path):
    try:
        return float(open(path).read().split()[1])
    except (OSError, IndexError, ValueError):
        return None


GENERATED_TARGET = 2.0


def generated(ours, sizes):
    """The statements of BM_Construct built in a generated function's body,
    every expression typed by the propagating checker, beside the ordinary
    construction; the target is met when the ratio is at most 2 at every N."""
    rows = [(n, ours.get(("BM_Construct", n), {}).get("ns_per_stmt"),
             ours.get(("BM_ConstructGenerated", n), {}).get("ns_per_stmt")) for n in sizes]
    rows = [(n, plain, gen) for n, plain, gen in rows if plain and gen]
    if not rows:
        return
    print(f"in a generated function (ns per statement; target generated/ordinary <= {GENERATED_TARGET:.1f}):")
    print(f"{'N':>9} {'ordinary':>9} {'generated':>10} {'ratio':>6}")
    for n, plain, gen in rows:
        ratio = gen / plain
        print(f"{n:>9} {plain:>9.0f} {gen:>10.0f} {ratio:>6.2f} {'met' if ratio <= GENERATED_TARGET else 'not met'}")
    met = all(gen / plain <= GENERATED_TARGET for _, plain, gen in rows)
    print(f"generated-function target (ratio <= {GENERATED_TARGET:.1f} at every N): {'met' if met else 'not met'}")


def freed_memory(out):
    """How each program kept freed memory, from its results' context."""
    settings = {}
    for f in ("ours", "llvm", "gccjit"):
        path = os.path.join(out, f + ".json")
        if os.path.exists(path):
            settings[f] = json.load(open(path)).get("context", {}).get("freed_memory", "not recorded")
    if len(set(settings.values())) == 1:
        print(f"freed memory, kept the same way by every program: {next(iter(settings.values()))}")
    else:
        print("freed memory kept differently: " + ", ".join(f"{k}: {v}" for k, v in settings.items()))


def targets(out, ours, llvm, gcc, sizes):
    """Each construction target, met or not, from the same run as the peers."""
    def ns(rows, bm, n):
        return rows.get((bm, n), {}).get("ns_per_stmt")

    def ratios(rows, bm):
        pairs = [(ns(ours, "BM_Construct", n), ns(rows, bm, n)) for n in sizes]
        return [a / b for a, b in pairs if a and b]

    def mark(ok):
        return "met" if ok else "not met"

    print("targets:")
    gj = ratios(gcc, "BM_GccJit")
    if gj and len(gj) == len(sizes):
        print(f"  ours/gccjit <= 1.0 at every N: {' '.join(f'{r:.2f}' for r in gj)} -> {mark(max(gj) <= 1.0)}")
    lc = ratios(llvm, "BM_LlvmC")
    if lc and len(lc) == len(sizes):
        print(f"  ours/LLVM-C <= 0.5 at every N: {' '.join(f'{r:.2f}' for r in lc)} -> {mark(max(lc) <= 0.5)}")
    flat = [ns(ours, "BM_Construct", n) for n in sizes if n >= LINEAR_BASE]
    if flat and all(flat):
        spread = max(flat) / min(flat)
        print(f"  flat within 15% from N=10^4 to 10^6: max/min {spread:.2f} -> {mark(spread <= 1.15)}")
    big = ours.get(("BM_Construct", LINEAR_N))
    if big:
        pool = big["pool_inuse_B_per_stmt"]
        print(f"  pool bytes per statement <= {POOL_TARGET}: {pool:.0f} -> {mark(pool <= POOL_TARGET)}")
    mine = memory(os.path.join(out, "ours.mem"))
    theirs = [v for v in (memory(os.path.join(out, f)) for f in ("llvm.mem", "gccjit.mem")) if v is not None]
    if mine is not None and len(theirs) == 2:
        print(f"  peak resident growth per statement below both peers': {mine:.0f} B against"
              f" {theirs[0]:.0f} and {theirs[1]:.0f} -> {mark(mine < min(theirs))}")


def main():
    out = sys.argv[1]
    ours, llvm, gcc = (load(os.path.join(out, f + ".json")) for f in ("ours", "llvm", "gccjit"))
    sizes = sorted({k[1] for k in ours if k[1] != "BigO"})
    peers = [("LLVM-C", llvm, "BM_LlvmC"), ("gccjit", gcc, "BM_GccJit")]
    freed_memory(out)
    print("ns per statement, warm (after an untimed identical build):")
    head = f"{'N':>9} {'ours':>9} {'shared+if':>10}"
    for label, rows, _ in peers:
        if rows:
            head += f" {label:>9} {'ours/' + label:>13}"
    print(head)
    for n in sizes:
        mine = ours.get(("BM_Construct", n), {}).get("ns_per_stmt")
        shared = ours.get(("BM_ConstructShared", n), {}).get("ns_per_stmt")
        line = f"{n:>9} {mine or 0:>9.0f} {shared or 0:>10.0f}"
        for label, rows, bm in peers:
            if rows:
                theirs = rows.get((bm, n), {}).get("ns_per_stmt")
                ratio = mine / theirs if mine and theirs else float("nan")
                line += f" {theirs or 0:>9.0f} {ratio:>13.2f}"
        print(line)
    generated(ours, sizes)
    for bm in ("BM_Construct", "BM_ConstructShared"):
        hi, lo = ours.get((bm, LINEAR_N)), ours.get((bm, LINEAR_BASE))
        if hi and lo:
            print(f"{bm}: ns/stmt at N=10^6 / N=10^4 = {hi['ns_per_stmt'] / lo['ns_per_stmt']:.2f}"
                  f" (target <= 1.15); fitted complexity {ours.get((bm, 'BigO'), {}).get('big_o', '?')}")
    for label, rows, bm in peers:
        if rows and (bm, "BigO") in rows:
            print(f"{bm}: fitted complexity {rows[(bm, 'BigO')].get('big_o', '?')}")
    big = ours.get(("BM_Construct", LINEAR_N))
    if big:
        print(f"bytes per statement at N=10^6: pool in use {big['pool_inuse_B_per_stmt']:.0f},"
              f" pool reserved {big['pool_reserved_B_per_stmt']:.0f} (target <= {POOL_TARGET})")
    for label, f in (("ours", "ours.mem"), ("LLVM-C", "llvm.mem"), ("gccjit", "gccjit.mem")):
        v = memory(os.path.join(out, f))
        if v is not None:
            print(f"peak resident memory growth per statement, one cold build of 10^6, {label}: {v:.0f} B")
    targets(out, ours, llvm, gcc, sizes)


if __name__ == "__main__":
    main()
