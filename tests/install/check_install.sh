#!/bin/sh
# Installs the build tree into a temporary prefix, builds an out-of-tree
# block and host against it with find_package, runs the host, and checks the
# pkg-config file.
set -eu
build=$1 src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
cmake -S "$src/consumer" -B "$tmp/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$tmp/prefix" >/dev/null
cmake --build "$tmp/consumer" >/dev/null
out=$(LD_LIBRARY_PATH="$tmp/prefix/lib" "$tmp/consumer/consumer")
expected='function step()
{
  // from an installed library
}'
if [ "$out" != "$expected" ]; then
  echo "unexpected output:"; echo "$out"; exit 1
fi
pc="$tmp/prefix/lib/pkgconfig/ovcgir_construct.pc"
grep -q '^Libs: .*-lovcgir_construct' "$pc" || { echo "pkg-config file lacks the library"; exit 1; }
# the file locates the installed tree relative to itself
if command -v pkg-config >/dev/null 2>&1; then
  inc=$(PKG_CONFIG_PATH="$tmp/prefix/lib/pkgconfig" pkg-config --variable=includedir ovcgir_construct)
  [ -f "$inc/ublk/ublk.h" ] || { echo "pkg-config's include directory lacks ublk/ublk.h: $inc"; exit 1; }
else
  grep -q '^prefix=${pcfiledir}/../..$' "$pc" || { echo "pkg-config file is not relocatable"; cat "$pc"; exit 1; }
fi
echo "installed, built out of tree and ran"
