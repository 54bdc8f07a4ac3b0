#!/usr/bin/env bash
# The libraries as a packager ships them: the "dev" component of a build installed into a fresh
# prefix, then two projects outside the tree built against it, one through find_package(zorval),
# one through pkg-config --cflags --libs zorval. Each predicts Seattle's next high water after a
# fixed instant, and both must give zorval-tides' own answer.
#   tests/consumer/run.sh BUILD_DIR SOURCE_DIR [COMPILER FLAGS...]
set -euo pipefail
build="$1" source="$2"
shift 2
flags="$*"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" --component dev >"$work/install.log"
# Only what a packager installs: no source tree on any path the consumers see.
cp -r "$source/tests/consumer" "$work/consumer"
test -f "$work/prefix/include/zorval/model/query.h"
test -f "$work/prefix/lib/cmake/zorval/zorvalConfigVersion.cmake" || test -n "$(find "$work/prefix" -name zorvalConfigVersion.cmake)"

# 2027-01-04 00:00 UTC.
at=1799020800
CXXFLAGS="$flags" LDFLAGS="$flags" cmake -S "$work/consumer/cmake" -B "$work/cmake-build" \
  -DCMAKE_PREFIX_PATH="$work/prefix" >"$work/cmake.log" 2>&1 || { cat "$work/cmake.log"; exit 1; }
cmake --build "$work/cmake-build" >>"$work/cmake.log" 2>&1 || { cat "$work/cmake.log"; exit 1; }
by_cmake="$("$work/cmake-build/next_high" "$source/data" "$at")"
echo "find_package(zorval): $by_cmake"

pc_dir="$(dirname "$(find "$work/prefix" -name zorval.pc)")"
echo "pkg-config --cflags --libs zorval: $(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs zorval)"
make -s -C "$work/consumer/pkgconfig" PKG_CONFIG_PATH="$pc_dir" CXXFLAGS="$flags" LDFLAGS="$flags" >"$work/make.log" 2>&1 ||
  { cat "$work/make.log"; exit 1; }
by_pkgconfig="$("$work/consumer/pkgconfig/next_high" "$source/data" "$at")"
echo "pkg-config zorval:   $by_pkgconfig"

# zorval-tides' first high of the day, in the same form.
high="$("$build/zorval-tides" predict --id noaa/9447130 --from 2027-01-04 --days 1 --format csv --time utc \
  --data "$source/data" | awk -F, '$2 == "high" { print; exit }')"
high="${high%$'\r'}"  # CSV lines end in CR LF
IFS=, read -r time _ height unit datum <<<"$high"
expected="Seattle (noaa/9447130): next high ${time%+00:00}Z $height $unit above $datum"
echo "zorval-tides:        $expected"
[ "$by_cmake" = "$expected" ] && [ "$by_pkgconfig" = "$expected" ]
