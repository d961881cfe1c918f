#!/usr/bin/env bash
# Builds the Debian packages ulmclock and ulmclock-cli in a tree of their own (default build-deb/):
# compiled with Debian's hardening flags (dpkg-buildflags with every hardening feature: fortified
# functions at -O2, stack protector, full RELRO and immediate binding), stripped as dh_strip
# strips, and packed by CPack. Prints the paths of the two packages.
#
#   tools/build_package.sh [BUILD_DIR]      (JOBS: parallel compilations, default 2)
set -euo pipefail

SOURCE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$SOURCE/build-deb}
JOBS=${JOBS:-2}

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# The binaries are stripped, so neither debug information (-g) nor the source path it would carry
# (-ffile-prefix-map) ends up in the package; left out, the objects are the same in every clone
# and the compiler cache shares them.
flags() { dpkg-buildflags --get "$1" | tr ' ' '\n' | grep -v -e '^-g$' -e '^-ffile-prefix-map=' | xargs; }
CXXFLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)"
LDFLAGS=$(flags LDFLAGS)

cmake -S "$SOURCE" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_CXX_FLAGS="$CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" \
    -DCMAKE_STRIP="$SOURCE/tools/package_strip.sh" --no-warn-unused-cli >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target ulmclock ulmclock-cli ulm_man_pages
rm -f "$BUILD"/*.deb
(cd "$BUILD" && cpack -G DEB >cpack.log 2>&1) || { cat "$BUILD/cpack.log"; exit 1; }
ls "$BUILD"/*.deb
