#!/bin/sh
# The Ublk_ symbols the library exports are exactly the entries its public
# header declares, and exactly the entries of the interface list.
set -eu
lib=$1 header=$2 list=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
nm -D --defined-only "$lib" | awk '{print $NF}' | grep '^Ublk_' | sort -u >"$tmp/exported"
grep -oE '\bUblk_[A-Za-z0-9_]+[[:space:]]*\(' "$header" | sed 's/[[:space:](]//g' | sort -u >"$tmp/declared"
sort -u "$list" >"$tmp/list"
status=0
if ! diff -u "$tmp/declared" "$tmp/exported" >"$tmp/d1"; then
  echo "exported Ublk_ symbols differ from the header's declarations:"; cat "$tmp/d1"; status=1
fi
extra=$(comm -23 "$tmp/declared" "$tmp/list")
if [ -n "$extra" ]; then
  echo "declared but not in the interface list:"; echo "$extra"; status=1
fi
missing=$(comm -13 "$tmp/exported" "$tmp/list")
if [ -n "$missing" ]; then
  echo "in the interface list but not exported:"; echo "$missing"; status=1
fi
# nothing but the entries and the library's exported data leaves the C side
# (names beginning with two underscores belong to the toolchain, e.g. ASan)
cside=$(nm -D --defined-only "$lib" | awk '$2 ~ /[TDBR]/ {print $NF}' | grep -v '^_Z' | grep -v '^__' | grep -v '^Ublk_' |
        grep -vE '^(libovcgir_construct_version|libovcgir_construct_build_date|BVFEAT_ControlStorageTypeForEnums|_init|_fini)$' || true)
if [ -n "$cside" ]; then
  echo "unexpected C symbols exported:"; echo "$cside"; status=1
fi
echo "$(wc -l <"$tmp/exported") entries exported, $(wc -l <"$tmp/list") in the interface"
exit $status
