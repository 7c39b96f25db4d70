#!/usr/bin/env bash
# Builds the Debian package from the checkout: a release build without tests
# in build-package/, then CPack.  Prints the package's path last.
#
#   bash scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
build=build-package
# Debian's hardening: fortified functions, stack protector, read-only
# relocations bound at start-up, position-independent executables.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DPRESTADORES_BENCH=OFF -DPRESTADORES_FUZZ=OFF -DPRESTADORES_SANITIZE=OFF \
  -DCMAKE_CXX_FLAGS="$cflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
nice -n 10 ninja -C "$build" -j"$(nproc 2>/dev/null || echo 2)"
rm -f "$build"/prestadores_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/prestadores_*.deb)
echo "$(pwd)/$deb"
