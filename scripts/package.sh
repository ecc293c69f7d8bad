#!/usr/bin/env bash
# Builds a Release of Novarel and makes its Debian package: dist/novarel_VERSION_amd64.deb.
#   bash scripts/package.sh [BUILD_DIR [DIST_DIR]]   (defaults: build-package, dist)
# The compiler and linker get Debian's hardening flags.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
builddir=${1:-build-package}
distdir=${2:-dist}

# CMake reads no CPPFLAGS (where the fortify define is): the flags are given to it whole.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cmake -S . -B "$builddir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DNOVAREL_TESTS=OFF -DNOVAREL_BENCH=OFF \
  -DCMAKE_C_FLAGS="$CFLAGS $CPPFLAGS" -DCMAKE_CXX_FLAGS="$CXXFLAGS $CPPFLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS"
cmake --build "$builddir" -j"$(nproc)"

rm -rf "$builddir/_packages"
(cd "$builddir" && cpack -G DEB -B "$PWD/_packages" >/dev/null)
shopt -s nullglob
made=("$builddir"/_packages/novarel_*_amd64.deb)
if [ ${#made[@]} -ne 1 ]; then
  echo "package: expected one package, found ${#made[@]}" >&2
  exit 1
fi
mkdir -p "$distdir"
rm -f "$distdir"/novarel_*_amd64.deb
cp "${made[0]}" "$distdir"/
echo "package: $distdir/$(basename "${made[0]}")"
