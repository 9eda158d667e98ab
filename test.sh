#!/usr/bin/env bash
# Runs every test of both Windows build trees under one Wine session
# (Xvfb + WINEPREFIX + wineserver), then the native generator tests.
set -uo pipefail
root=$(cd "$(dirname "$0")" && pwd)
out=${KOVA_BUILD_DIR:-$root/build}
jobs=${KOVA_TEST_JOBS:-$(nproc)}

eval "$("$root/tools/wine-session" start)" || exit 1
trap '"$root/tools/wine-session" stop "$KOVA_WINE_SESSION"' EXIT

status=0
for tree in native i686 x86_64; do
  [ -f "$out/$tree/CTestTestfile.cmake" ] || continue
  echo "=== tests: $tree"
  ctest --test-dir "$out/$tree" -j "$jobs" --output-on-failure "$@" || status=1
done
exit $status
