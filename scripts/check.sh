#!/usr/bin/env bash
# The test command: set up the machine, build everything, check the folders'
# layering, fuzz the parsers for a bounded time, run every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "$(id -u)" -eq 0 ]; then bash "$root/scripts/setup.sh"; else sudo bash "$root/scripts/setup.sh"; fi
bash "$root/build.sh"
# No folder may include from a folder that builds on it.
layout_status=0
python3 "$root/tools/check_layout.py" "${KOVA_BUILD_DIR:-$root/build}/i686" "${KOVA_BUILD_DIR:-$root/build}/x86_64" \
  || layout_status=1
# The parsers' fuzz targets run first, so that the tests' summary closes the
# output; a finding fails the check after the tests have run.
fuzz_status=0
bash "$root/fuzz/run.sh" 20 || fuzz_status=1
test_status=0
bash "$root/test.sh" || test_status=1
[ "$layout_status" -eq 0 ] && [ "$fuzz_status" -eq 0 ] && [ "$test_status" -eq 0 ]
