#!/usr/bin/env python3
"""The propagation benchmark's shapes through MLIR's TOSA shape inference.

For each N, writes a function of N statements
    %sK = tosa.add(%a, %b)   3x4 + 1x4 -> tensor<*xf32>
    %pK = tosa.mul(%sK, %c)  (3x4) * 3x1 -> tensor<*xf32>
runs `mlir-opt --tosa-infer-shapes --mlir-timing` on it a few times and
keeps the median wall time of the TosaInferShapes pass alone (not the
parser, not the printer), per operation (2N of them).

Usage: mlir_tosa.py OUT_JSON [N ...]; prints nothing and writes
{"mlir_opt": path, "rows": [{"n": N, "ops": 2N, "pass_s": t, "ns_per_op": v}]}
or {"error": text} when mlir-opt is missing or fails.
"""
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

SIZES = (1000, 10000, 100000, 1000000)
REPS = {1000: 9, 10000: 7, 100000: 5, 1000000: 3}
PASS_LINE = re.compile(r"^\s*([0-9.]+)\s+\(\s*[0-9.]+%\)\s+TosaInferShapes\s*$")


def find_mlir_opt():
    for c in ("/usr/lib/llvm-14/bin/mlir-opt", shutil.which("mlir-opt-14"), shutil.which("mlir-opt")):
        if c and os.access(c, os.X_OK):
            return c
    return None


def write_function(path, n):
    with open(path, "w") as f:
        f.write("func @f(%a: tensor<3x4xf32>, %b: tensor<1x4xf32>, %c: tensor<3x1xf32>) -> tensor<*xf32> {\n")
        for k in range(n):
            f.write(f'  %s{k} = "tosa.add"(%a, %b) : (tensor<3x4xf32>, tensor<1x4xf32>) -> tensor<*xf32>\n')
            f.write(f'  %p{k} = "tosa.mul"(%s{k}, %c) {{shift = 0 : i32}}'
                    " : (tensor<*xf32>, tensor<3x1xf32>) -> tensor<*xf32>\n")
        f.write(f"  return %p{n - 1} : tensor<*xf32>\n}}\n")


def pass_seconds(mlir_opt, path):
    r = subprocess.run([mlir_opt, "--tosa-infer-shapes", "--mlir-timing", "-o", os.devnull, path],
                       capture_output=True, text=True, check=True)
    for line in r.stderr.splitlines():
        m = PASS_LINE.match(line)
        if m:
            return float(m.group(1))
    raise RuntimeError("no TosaInferShapes line in:\n" + r.stderr)


def main():
    out = sys.argv[1]
    sizes = [int(a) for a in sys.argv[2:]] or list(SIZES)
    mlir_opt = find_mlir_opt()
    result = {"mlir_opt": mlir_opt, "rows": []}
    if not mlir_opt:
        result = {"error": "mlir-opt (package mlir-14-tools) not found"}
    else:
        with tempfile.TemporaryDirectory() as tmp:
            try:
                for n in sizes:
                    path = os.path.join(tmp, f"tosa_{n}.mlir")
                    write_function(path, n)
                    times = [pass_seconds(mlir_opt, path) for _ in range(REPS.get(n, 3))]
                    t = statistics.median(times)
                    result["rows"].append({"n": n, "ops": 2 * n, "pass_s": t, "runs": times,
                                           "ns_per_op": t * 1e9 / (2 * n)})
                    os.remove(path)
            except (subprocess.CalledProcessError, RuntimeError, OSError) as e:
                result["error"] = str(e)
    with open(out, "w") as f:
        json.dump(result, f, indent=1)


if __name__ == "__main__":
    main()
