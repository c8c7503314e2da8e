#!/bin/sh
# The driver's --print and --trace take a text program or the bytes of one
# (a crash input) and refuse text that lacks the header line; --bytes reads
# any file as bytes; --assemble takes the text form only.
# usage: check_driver.sh DRIVER PROGRAM.txt
set -u
driver=$1 program=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
fail() { echo "$*"; status=1; }

# expect STATUS MESSAGE ARGS...: the exit status, and a text stderr must
# hold (an empty one is not looked for)
expect() {
  want=$1 message=$2
  shift 2
  "$driver" "$@" >"$tmp/out" 2>"$tmp/err"
  got=$?
  [ "$got" -eq "$want" ] || fail "ublk_fuzz_driver $*: exit status $got, expected $want; stderr: $(head -3 "$tmp/err")"
  if [ -n "$message" ]; then
    grep -qF -- "$message" "$tmp/err" || fail "ublk_fuzz_driver $*: stderr lacks '$message': $(head -3 "$tmp/err")"
  fi
}

# a text program, and its bytes as libFuzzer would leave a crash input
expect 0 "" --print "$program"
cp "$tmp/out" "$tmp/listing"
head -1 "$tmp/listing" | grep -qx '# ublk-fuzz program' || fail "the listing does not start with the header line"
expect 0 "" --assemble "$program" "$tmp/bytes"
expect 0 "" --print "$tmp/bytes"
cmp -s "$tmp/out" "$tmp/listing" || fail "the bytes of the program print otherwise than its text"
expect 0 "" --trace "$program"
expect 0 "" --trace "$tmp/bytes"

# text without the header line: refused, nothing printed or run
sed 1d "$tmp/listing" >"$tmp/headless"
: >"$tmp/empty"
for mode in --print --trace; do
  expect 1 "$tmp/headless: not a program: text without the header line \"# ublk-fuzz program\"" $mode "$tmp/headless"
  [ -s "$tmp/out" ] && fail "ublk_fuzz_driver $mode printed a refused file"
  grep -q '^flags' "$tmp/err" && fail "ublk_fuzz_driver $mode ran a refused file"
  expect 1 "$tmp/empty: not a program: the file is empty" $mode "$tmp/empty"
  # a crash input that happens to be text alone is still read, as bytes
  expect 0 "" $mode --bytes "$tmp/headless"
  expect 2 "usage:" $mode --bytes
done
expect 1 "$tmp/bytes: not a text program" --assemble "$tmp/bytes" "$tmp/again"
[ -e "$tmp/again" ] && fail "--assemble wrote the bytes of a refused file"
exit $status
