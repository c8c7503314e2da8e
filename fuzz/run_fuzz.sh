#!/bin/sh
# Runs the libFuzzer target from the seeds and reports executions and
# findings.  usage: run_fuzz.sh FUZZER SEEDS WORKDIR [libFuzzer options...]
# JOBS=N runs N fuzzers side by side (each with the same options).
# Exit status: 0 without a finding, 1 with one.
set -u
fuzzer=$1 seeds=$2 work=$3
shift 3
jobs=${JOBS:-1}
mkdir -p "$work/corpus" "$work/findings"
rm -f "$work"/fuzz-*.log
cd "$work" || exit 2
# -timeout: a single program that runs this long is a hang
common="-timeout=20 -rss_limit_mb=2560 -max_len=4096 -print_final_stats=1 -artifact_prefix=$work/findings/"
if [ "$jobs" -gt 1 ]; then
  "$fuzzer" $common -jobs="$jobs" -workers="$jobs" "$@" corpus "$seeds" >/dev/null 2>&1
else
  "$fuzzer" $common "$@" corpus "$seeds" >fuzz-0.log 2>&1
fi
status=$?
runs=$(cat fuzz-*.log | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{s += $1} END {print s + 0}')
longest=$(cat fuzz-*.log | sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\2/p' | sort -n | tail -1)
findings=$(ls findings | wc -l)
echo "fuzz: $runs executions in $jobs job(s), longest job ${longest:-?} s, $findings finding(s) in $work/findings"
if [ "$findings" -gt 0 ] || [ "$status" -ne 0 ]; then
  ls findings | sed 's/^/fuzz: finding /'
  grep -h -A3 "ublk fuzz finding\|ERROR: \(Address\|Leak\|Undefined\)Sanitizer\|ERROR: libFuzzer\|runtime error" fuzz-*.log | head -40
  exit 1
fi
exit 0
