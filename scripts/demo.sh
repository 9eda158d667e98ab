#!/usr/bin/env bash
# The product's main job, headless: set up the machine, build everything,
# then run KOVA Torvane X under Wine on a virtual display from a scratch
# folder: a fur stress test with the artifact scanner that ends by its scan
# time ("/scan /max_scan_time=10"), then, in a second run, the "Tessy KOVA"
# benchmark (3 s warm-up and 60 s of measuring) started from the main dialog.
# The window driver dismisses the stress test's end box, waits for the
# benchmark to end (its score turns in the main dialog) and closes the program; the log
# lines that matter are printed at the end (log.txt holds the second run).
# The 32-bit build runs where the host runs 32-bit code; where it does not,
# the 64-bit build runs (under emulation the 32-bit build draws no frame in
# minutes). KOVA_DEMO_ARCH=i686 or x86_64 picks a build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if [ "$(id -u)" -eq 0 ]; then bash scripts/setup.sh; else sudo bash scripts/setup.sh; fi
./build.sh

session_env=$(tools/wine-session start) || exit 1
eval "$session_env"
arch=${KOVA_DEMO_ARCH:-}
if [ -z "$arch" ]; then
  if [ "$KOVA_WINE_32BIT" = native ]; then arch=i686; else arch=x86_64; fi
fi
case $arch in
  i686) echo "== The 32-bit build (build/i686): this host runs 32-bit code" ;;
  x86_64) echo "== The 64-bit build (build/x86_64): 32-bit Windows programs run $KOVA_WINE_32BIT here" ;;
  *) echo "KOVA_DEMO_ARCH must be i686 or x86_64" >&2; exit 2 ;;
esac
work=$(mktemp -d "${TMPDIR:-/tmp}/kova-demo.XXXXXX")
cleanup() {
  tools/wine-session stop "$KOVA_WINE_SESSION"
  rm -rf "$work"
}
trap cleanup EXIT

cp "build/$arch/stresstest/kova_torvane.exe" "$work/"
# NOTE: on llvmpipe the CPU draws everything. A moving fur frame (as in a
# benchmark) costs seconds to tens of minutes, as its layer images and
# colour map are filtered anisotropically without mipmaps, so the benchmark
# shown is the tessellation scene's, and a 64x64 window keeps both runs to a
# few minutes. Even there the benchmark has once ended 2.5 minutes past its
# 60 s, inside slow frames (the README says what they cost); its limits
# leave room for several times that.
printf '<kova_torvane><startup_options width="64" height="64"/></kova_torvane>\n' >"$work/startup_options.xml"
driver=build/$arch/tests/windriver/kova_windriver.exe
program="Z:$(tr / '\\' <<<"$work/kova_torvane.exe")"
benchmark_button=1018
scene_list=1098
# The main dialog opens at its stored position, which gives it the version
# title; the test window's title starts with the program name too.
dialog="#32770:KOVA Torvane X 2.3.4"

# Two runs, as "/max_scan_time" also ends a benchmark: the scan-time stress
# test first, then the benchmark with the default scan time.
echo "== Running KOVA Torvane X ($arch build) in $work"
status=0
tools/winerun --timeout 300 "$driver" \
  start "\"$program\" /scan /max_scan_time=10" \
  wait "KOVA Torvane X 2.3.4" 120000 \
  timeout 240000 dismiss "KOVA Torvane Information" \
  timeout 60000 close "KOVA Torvane X 2.3.4" waitexit 60000 || status=$?
# The program starts a new log.txt each run.
tr -d '\r' <"$work/log.txt" >"$work/stress_test.log"
tools/winerun --timeout 1500 "$driver" \
  start "\"$program\"" \
  wait "KOVA Torvane X 2.3.4" 120000 \
  waitenabled "$dialog" $benchmark_button 1 select "$dialog" $scene_list "Tessy KOVA" \
  click "$dialog" $benchmark_button \
  timeout 1200000 waitenabled "$dialog" $benchmark_button 0 waitenabled "$dialog" $benchmark_button 1 \
  timeout 60000 close "KOVA Torvane X 2.3.4" waitexit 60000 || status=$?
echo "== kova_torvane.exe ($arch build) and the window driver ended with code $status"

important='starting up|Start with scan enabled|Starting (stress test|benchmark)|[Aa]rtifact|No artifacts found|Stress test stopped|Stress test duration|Benchmark score|GPU [0-9]+:|Temperatures|Exit from'
echo "== log.txt of the stress test: start, artifacts, end and duration"
grep -E "$important" "$work/stress_test.log" || true
echo "== log.txt of the benchmark: start, score, end and duration"
tr -d '\r' <"$work/log.txt" |
  grep -E "$important" || true
exit "$status"
