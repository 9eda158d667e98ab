#!/usr/bin/env bash
# Configures and builds the three build trees under build/:
#   native  - asset generators run at build time
#   i686    - kova_torvane.exe, vantix.exe and their tests
#   x86_64  - the same programs and tests as 64-bit builds, plus the
#             host's DLLs, the host layer and their tests
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
out=${KOVA_BUILD_DIR:-$root/build}
jobs=${KOVA_JOBS:-$(nproc)}

cmake -S "$root" -B "$out/native" -DKOVA_NATIVE=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out/native" -j "$jobs"
for arch in i686 x86_64; do
  cmake -S "$root" -B "$out/$arch" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch-w64-mingw32.cmake" \
    -DKOVA_NATIVE_TOOLS_DIR="$out/native" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$out/$arch" -j "$jobs"
done
