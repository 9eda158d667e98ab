#!/usr/bin/env bash
# The test command: set up the machine, build everything, fuzz the parsers
# for a bounded time, run every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "$(id -u)" -eq 0 ]; then bash "$root/scripts/setup.sh"; else sudo bash "$root/scripts/setup.sh"; fi
bash "$root/build.sh"
# The parsers' fuzz targets run first, so that the tests' summary closes the
# output; a finding fails the check after the tests have run.
fuzz_status=0
bash "$root/fuzz/run.sh" 20 || fuzz_status=1
test_status=0
bash "$root/test.sh" || test_status=1
[ "$fuzz_status" -eq 0 ] && [ "$test_status" -eq 0 ]
