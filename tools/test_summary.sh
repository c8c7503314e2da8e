#!/bin/sh
# The suites of make test and the line that adds them up, as ctest counted.
#   test_summary.sh run LOG COMMAND...   runs COMMAND, its output shown and kept in LOG;
#                                        exits with COMMAND's status
#   test_summary.sh total LOG...         one line per suite (named by its log) and the
#                                        closing "all: N passed, N failed"; fails when a
#                                        test failed or a suite has no results
set -eu
mode=$1
shift
case $mode in
run)
  log=$1
  shift
  mkdir -p "$(dirname "$log")"
  rm -f "$log" "$log.status"
  { "$@" 2>&1 || echo $? >"$log.status"; } | tee "$log"
  [ ! -f "$log.status" ] || exit "$(cat "$log.status")"
  ;;
total)
  passed=0 failed=0 incomplete=0
  for log in "$@"; do
    suite=$(basename "$log" .log)
    # ctest's own summary: "P% tests passed, F tests failed out of T"; the
    # tests it skipped count in T and are listed as "(Skipped)"
    line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+$' "$log" 2>/dev/null | tail -n 1 || true)
    if [ -z "$line" ]; then
      echo "$suite: no results (the suite did not run to its end)"
      incomplete=1
      continue
    fi
    f=$(echo "$line" | sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+)$/\1/')
    t=$(echo "$line" | sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+)$/\2/')
    s=$(grep -cE '^[[:space:]]+[0-9]+ - .+ \(Skipped\)$' "$log" || true)
    p=$((t - f - s))
    if [ "$s" -gt 0 ]; then echo "$suite: $p passed, $f failed, $s skipped"; else echo "$suite: $p passed, $f failed"; fi
    passed=$((passed + p)) failed=$((failed + f))
  done
  echo "all: $passed passed, $failed failed"
  [ "$failed" -eq 0 ] && [ "$incomplete" -eq 0 ]
  ;;
*)
  echo "usage: $0 run LOG COMMAND... | $0 total LOG..." >&2
  exit 2
  ;;
esac
