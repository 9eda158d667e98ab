#!/usr/bin/env bash
# The product's main job, headless: set up the machine, build everything,
# run KOVA Torvane X under Wine on a virtual display from a scratch folder,
# let the window driver close its main dialog after a few seconds, and
# print what the program did (its log and its start-up options file).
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

echo "== Starting KOVA Torvane X in $work"
tools/winerun --timeout 180 "$work/kova_torvane.exe" &
program=$!
tools/winerun --timeout 180 "$driver" wait "KOVA Torvane X" 120000 sleep 3000 close "KOVA Torvane X"
status=0
wait "$program" || status=$?
echo "== kova_torvane.exe exited with code $status"

echo "== log.txt"
tr -d '\r' <"$work/log.txt"
echo
echo "== startup_options.xml"
tr -d '\r' <"$work/startup_options.xml"
echo
exit "$status"
