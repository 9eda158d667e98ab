#!/usr/bin/env bash
# The test command: set up the machine, build everything, check the folders'
# layering, fuzz the parsers for a bounded time, run every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "$(id -u)" -eq 0 ]; then bash "$root/scripts/setup.sh"; else sudo bash "$root/scripts/setup.sh"; fi
bash "$root/build.sh"
# Each stage's output is kept, so that a failure is repeated at the end, where
# a reader of only the last lines (a CI page) sees it.
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
# No folder may include from a folder that builds on it.
layout_status=0
python3 "$root/tools/check_layout.py" "${KOVA_BUILD_DIR:-$root/build}/i686" "${KOVA_BUILD_DIR:-$root/build}/x86_64" \
  2>&1 | tee "$reports/layout" || layout_status=1
# The parsers' fuzz targets run first, so that the tests' summary closes the
# output; a finding fails the check after the tests have run.
fuzz_status=0
bash "$root/fuzz/run.sh" 20 2>&1 | tee "$reports/fuzz" || fuzz_status=1
test_status=0
bash "$root/test.sh" 2>&1 | tee "$reports/tests" || test_status=1

verdict() { [ "$1" -eq 0 ] && echo passed || echo FAILED; }
if [ "$layout_status" -ne 0 ]; then
  echo "=== check: the layering's report again:"; grep -v '^files call each other' "$reports/layout"
fi
if [ "$fuzz_status" -ne 0 ]; then
  echo "=== check: the fuzz report again:"; grep -v -e '^=== fuzz' -e ' executions  cov: ' "$reports/fuzz"
fi
if [ "$test_status" -ne 0 ]; then
  echo "=== check: the trees' verdicts again:"; grep -e '^=== tests' -e 'tests passed, .* failed' -e '^[[:space:]]*[0-9]* - .*(\(Failed\|Timeout\|Not Run\|SEGFAULT\|Exception\|Subprocess\)' "$reports/tests"
fi
echo "=== check: layering $(verdict "$layout_status"), fuzz $(verdict "$fuzz_status"), tests $(verdict "$test_status")"
[ "$layout_status" -eq 0 ] && [ "$fuzz_status" -eq 0 ] && [ "$test_status" -eq 0 ]
