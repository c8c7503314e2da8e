#!/bin/sh
# The worked example runs to its end: the block builds, the size-propagation
# pass runs over the step and over a function of matrices, and taint mode
# diagnoses the block with a shape mistake.
demo=$1
out=$("$demo" 2>&1) || { echo "$out"; echo "the worked example failed"; exit 1; }
for expected in \
    "// the size-propagation pass over the step and its helper leaves their typed print as it was" \
    "  p:double ={wrap,simplest} matmul{wrap,simplest}(a:double[1x4], b:double[4x1]):double;" \
    "tainted:   z = reinterpretCast<double[1x3]>(a)" \
    "built by:  demo/ShapeMistake"; do
    printf '%s\n' "$out" | grep -qxF -- "$expected" || {
        printf '%s\n' "$out"
        echo "missing from the worked example's output: $expected"
        exit 1
    }
done
