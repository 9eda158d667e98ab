#!/usr/bin/env bash
# CPU time of KOVA Vantix per minute with four simulated NVIDIA GPUs at its
# 1 s polling, as the Linux process running it under Wine sees it (Wine's
# own share included, so the figure is an upper bound):
#   bench/vantix_poll/cpu_per_minute.sh [i686|x86_64] [seconds]
# Uses the build tree under build/.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tree=${1:-i686} span=${2:-60}
build=${KOVA_BUILD_DIR:-$root/build}/$tree
bench=$build/bench/vantix_poll
[ -f "$bench/vantix.exe" ] || { echo "build $tree first (vantix_poll_bench)" >&2; exit 2; }

if [ -z "${KOVA_WINE_SESSION:-}" ] || [ ! -d "${KOVA_WINE_SESSION}" ]; then
  eval "$("$root/tools/wine-session" start)" || exit 1
  trap '"$root/tools/wine-session" stop "$KOVA_WINE_SESSION"' EXIT
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/kova-vantix-bench.XXXXXX")
cp "$bench/vantix.exe" "$bench"/nvapi*.dll "$work/"
winpath() { echo "Z:$(tr / '\\' <<<"$1")"; }

"$root/tools/winerun" "$bench/vantix_poll_bench.exe" | tr -d '\r' | grep -v '^ERROR'
"$root/tools/winerun" "$bench/vantix_poll_bench.exe" scenario "$(winpath "$work/four_gpus.json")"
export KOVA_NVAPI_SCENARIO=$(winpath "$work/four_gpus.json")
"$root/tools/winerun" --timeout $((span + 120)) "$work/vantix.exe" >/dev/null 2>&1 &
runner=$!

# The Linux process of this copy of the program: Wine names it vantix.exe,
# and its command line holds the unique folder.
find_program() {
  local p
  for p in $(pgrep -x vantix.exe); do
    tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null | grep -q "$(basename "$work")" && { echo "$p"; return; }
  done
}
pid=
for _ in $(seq 1 100); do
  pid=$(find_program)
  [ -n "$pid" ] && break
  sleep 0.2
done
[ -n "$pid" ] || { echo "vantix.exe did not start" >&2; exit 1; }
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)

sleep 10   # start-up and the first polls
before=$(ticks)
sleep "$span"
after=$(ticks)
used=$(( after - before ))
awk -v t="$used" -v hz="$hz" -v s="$span" 'BEGIN {
  cpu = t / hz
  printf "vantix.exe CPU time: %.2f s over %d s\n", cpu, s
  printf "vantix.exe CPU time per minute: %.0f ms (%.3f %% of one core)\n", cpu / s * 60000, cpu / s * 100
}'
kill "$pid" 2>/dev/null
wait "$runner" 2>/dev/null
rm -rf "$work"
