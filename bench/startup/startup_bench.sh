#!/usr/bin/env bash
# Start-up time under Wine, from process creation to the first window, of
# kova_torvane.exe (to its main dialog) and of a trivial Win32 program,
# measured the same way by the window driver.
#   bash bench/startup/startup_bench.sh [runs]        (after ./build.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${KOVA_BUILD_DIR:-$root/build}/i686
runs=${1:-5}
driver=$build/tests/windriver/kova_windriver.exe
for f in "$driver" "$build/stresstest/kova_torvane.exe" "$build/bench/startup/kova_trivial_window.exe"; do
  [ -f "$f" ] || { echo "missing $f: run ./build.sh first" >&2; exit 1; }
done

own_session=
if [ -z "${KOVA_WINE_SESSION:-}" ] || [ ! -d "${KOVA_WINE_SESSION}" ]; then
  session_env=$("$root/tools/wine-session" start) || exit 1
  eval "$session_env"
  own_session=$KOVA_WINE_SESSION
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/kova-startup-bench.XXXXXX")
cleanup() {
  rm -rf "$work"
  [ -z "$own_session" ] || "$root/tools/wine-session" stop "$own_session"
}
trap cleanup EXIT
cp "$build/stresstest/kova_torvane.exe" "$build/bench/startup/kova_trivial_window.exe" "$work/"
windows_path() { echo "Z:$(tr / '\\' <<<"$1")"; }

# Prints the milliseconds from start to the window titled $2, one per run.
measure() { # program title close-command
  local program=$1 title=$2 close=$3 i out
  for i in $(seq 1 "$runs"); do
    out=$("$root/tools/winerun" --timeout 120 "$driver" start "\"$(windows_path "$work/$program")\"" \
          wait "$title" 60000 "$close" "$title" waitexit 60000)
    tr -d '\r' <<<"$out" | sed -n 's/^wait: .* after \([0-9]*\) ms$/\1/p'
  done
}

report() { # name values...
  local name=$1; shift
  local sorted median
  sorted=$(printf '%s\n' "$@" | sort -n | tr '\n' ' ')
  median=$(printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  printf '%-28s median %5s ms   runs: %s\n' "$name" "$median" "$sorted"
}

# One unmeasured run of each warms Wine's caches.
measure kova_trivial_window.exe "KOVA trivial window" dismiss >/dev/null
trivial=$(measure kova_trivial_window.exe "KOVA trivial window" dismiss)
torvane=$(measure kova_torvane.exe "KOVA Torvane X" close)
echo "Start-up to the first window under Wine ($runs runs each):"
# shellcheck disable=SC2086
report "trivial Win32 program" $trivial
# shellcheck disable=SC2086
report "kova_torvane.exe" $torvane
