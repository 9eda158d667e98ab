#!/usr/bin/env bash
# The product's main job, headless: set up the machine, build everything,
# then run KOVA Torvane X under Wine on a virtual display from a scratch
# folder: a fur stress test with the artifact scanner that ends by its scan
# time ("/scan /max_scan_time=10"), then the fur benchmark (3 s warm-up and
# 60 s of measuring) started from the main dialog. The window driver
# dismisses both end boxes and closes the program; the log lines that matter
# are printed at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if [ "$(id -u)" -eq 0 ]; then bash scripts/setup.sh; else sudo bash scripts/setup.sh; fi
./build.sh

eval "$(tools/wine-session start)"
work=$(mktemp -d "${TMPDIR:-/tmp}/kova-demo.XXXXXX")
cleanup() {
  tools/wine-session stop "$KOVA_WINE_SESSION"
  rm -rf "$work"
}
trap cleanup EXIT

cp build/i686/stresstest/kova_torvane.exe "$work/"
driver=build/i686/tests/windriver/kova_windriver.exe
program="Z:$(tr / '\\' <<<"$work/kova_torvane.exe")"
benchmark_button=1018

echo "== Running KOVA Torvane X in $work"
status=0
tools/winerun --timeout 600 "$driver" \
  start "\"$program\" /scan /max_scan_time=10" \
  wait "KOVA Torvane X" 120000 \
  timeout 240000 dismiss "KOVA Torvane Information" \
  sleep 1000 click "KOVA Torvane X" $benchmark_button \
  timeout 400000 dismiss "KOVA Torvane Information" \
  timeout 60000 close "KOVA Torvane X" waitexit 60000 || status=$?
echo "== kova_torvane.exe and the window driver ended with code $status"

echo "== log.txt: start, artifacts, end, duration and score"
tr -d '\r' <"$work/log.txt" |
  grep -E "starting up|Start with scan enabled|Starting (stress test|benchmark)|[Aa]rtifact|No artifacts found|Stress test stopped|Stress test duration|Benchmark score|GPU [0-9]+:|Temperatures|Exit from" || true
exit "$status"
