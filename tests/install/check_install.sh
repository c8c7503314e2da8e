#!/bin/sh
# Installs the build tree into a temporary prefix and, against it: builds an
# out-of-tree block and host with find_package and again with pkg-config,
# builds the installed worked example, and runs all three with
# LD_LIBRARY_PATH unset, so each must find the libraries by itself.
set -eu
build=$1 src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix lib=$tmp/prefix/lib
run() { env -u LD_LIBRARY_PATH "$@"; }
cmake --install "$build" --prefix "$prefix" >/dev/null

# the construction library finds the platform library beside it
readelf -d "$lib/libovcgir_construct.so" | grep -q 'RUNPATH.*\[\$ORIGIN\]' ||
  { echo "the installed libovcgir_construct.so has no RUNPATH of \$ORIGIN"; readelf -d "$lib/libovcgir_construct.so"; exit 1; }

expected='function step()
{
  // from an installed library
}'
check() {
  out=$(run "$2") || { echo "the $1 consumer failed:"; echo "$out"; exit 1; }
  [ "$out" = "$expected" ] || { echo "unexpected output of the $1 consumer:"; echo "$out"; exit 1; }
}

cmake -S "$src/consumer" -B "$tmp/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$tmp/consumer" >/dev/null
check CMake "$tmp/consumer/consumer"

pc="$lib/pkgconfig/ovcgir_construct.pc"
grep -q '^Libs: .*-lovcgir_construct' "$pc" || { echo "pkg-config file lacks the library"; exit 1; }
export PKG_CONFIG_PATH="$lib/pkgconfig"
# the file locates the installed tree relative to itself
inc=$(pkg-config --variable=includedir ovcgir_construct)
[ -f "$inc/ublk/ublk.h" ] || { echo "pkg-config's include directory lacks ublk/ublk.h: $inc"; exit 1; }
mkdir "$tmp/pc"
${CC:-cc} -std=c99 -c "$src/consumer/block.c" $(pkg-config --cflags ovcgir_construct) -o "$tmp/pc/block.o"
${CXX:-c++} -std=c++17 "$src/consumer/host.cpp" "$tmp/pc/block.o" $(pkg-config --cflags --libs ovcgir_construct) \
  -Wl,-rpath,"$lib" -o "$tmp/pc/consumer"
check pkg-config "$tmp/pc/consumer"

# a C program that links the construction library alone loads the platform
# library through the construction library's RUNPATH
printf '#include <ublk/ublk.h>\nint main(void) { return Ublk_getLastError() != 0; }\n' >"$tmp/pc/c_only.c"
${CC:-cc} -std=c99 "$tmp/pc/c_only.c" -I"$inc" -L"$lib" -lovcgir_construct -Wl,-rpath,"$lib" -o "$tmp/pc/c_only"
run "$tmp/pc/c_only" || { echo "a C program linked with libovcgir_construct alone does not run"; exit 1; }

# the installed worked example builds from the installed package and prints
# what the example of the build tree prints
cmake -S "$prefix/share/ovcgir_construct/examples" -B "$tmp/demo" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$tmp/demo" >/dev/null
demo=$(run "$tmp/demo/ovcgir_demo") || { echo "the installed example failed:"; echo "$demo"; exit 1; }
[ "$demo" = "$(run "$build/examples/ovcgir_demo")" ] ||
  { echo "the installed example prints otherwise than the build tree's:"; echo "$demo"; exit 1; }
echo "installed; built out of tree with CMake and pkg-config, built the installed example; all ran"
