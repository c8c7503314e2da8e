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


def load(path):
    if not os.path.exists(path):
        return {}
    rows = {}
    for b in json.load(open(path))["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") == "BigO":
            rows[(b["name"].split("/")[0], "BigO")] = b
            continue
        if b.get("run_type") == "aggregate" or "ns_per_stmt" not in b:
            continue
        name, n = b["name"].split("/")[:2]
        rows[(name, int(n))] = b
    return rows


def memory(path):
    try:
        return float(open(path).read().split()[1])
    except (OSError, IndexError, ValueError):
        return None


def main():
    out = sys.argv[1]
    ours, llvm, gcc = (load(os.path.join(out, f + ".json")) for f in ("ours", "llvm", "gccjit"))
    sizes = sorted({k[1] for k in ours if k[1] != "BigO"})
    peers = [("LLVM-C", llvm, "BM_LlvmC"), ("gccjit", gcc, "BM_GccJit")]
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
              f" pool reserved {big['pool_reserved_B_per_stmt']:.0f} (target <= 400)")
    for label, f in (("ours", "ours.mem"), ("LLVM-C", "llvm.mem"), ("gccjit", "gccjit.mem")):
        v = memory(os.path.join(out, f))
        if v is not None:
            print(f"peak resident memory growth per statement, one cold build of 10^6, {label}: {v:.0f} B")


if __name__ == "__main__":
    main()
