#!/usr/bin/env bash
# What a user sees of the main dialog's 3D score: the X display itself
# (ImageMagick's import), not the control's OpenGL buffer, before any test
# and after a completed "Tessy KOVA" benchmark.
#   score_e2e.sh <tree> <kova_torvane.exe> <kova_windriver.exe> <simulated driver>
set -uo pipefail
. "$(dirname "$0")/../e2e_common.sh"
tree=$1 program=$2 driver=$3 nvapi=$4
e2e_begin score
e2e_require_drawing "$tree"
command -v import >/dev/null || { echo "ImageMagick's import is missing (scripts/setup.sh installs it)" >&2; exit 1; }
mkdir -p "$work/program"
cp "$program" "$work/program/kova_torvane.exe"
cp "$nvapi" "$work/program/$(e2e_nvapi_dll "$tree")"
cd "$work"

# NOTE: a 64 x 64 test window keeps the benchmark's frames short on llvmpipe.
printf '<kova_torvane>\r\n\t<startup_options width="64" height="64"/>\r\n</kova_torvane>' \
  >"$work/program/startup_options.xml"
export KOVA_NVAPI_SCENARIO=$(windows_path "$root/tests/sim_nvapi/scenarios/two_nvidia_gpus.json")
export WINEDLLOVERRIDES="nvapi,nvapi64,atiadlxx,atiadlxy=n"
title="KOVA Torvane X 2.3.4"
dialog="#32770:$title"

# The driver runs in the background and pauses after printing the control's
# place on the screen, while the display is captured.
"$winerun" --timeout 380 "$driver" start "\"$(windows_path "$work/program/kova_torvane.exe")\"" \
  wait "$title" 60000 \
  waitenabled "$dialog" 1018 1 sleep 3000 \
  rect "$dialog" 1104 sleep 5000 \
  select "$dialog" 1098 "Tessy KOVA" click "$dialog" 1018 \
  waitenabled "$dialog" 1018 0 timeout 300000 waitenabled "$dialog" 1018 1 sleep 3000 \
  rect "$dialog" 1104 sleep 5000 \
  close "$title" waitexit 30000 \
  >>"$work/driver.out" 2>&1 &
driver_pid=$!

# capture N NAME: once the driver has printed its Nth place of the control,
# that part of the X display as a PPM file.
capture() {
  local place=
  for _ in $(seq 1 3600); do
    place=$(tr -d '\r' <"$work/driver.out" 2>/dev/null | grep '^rect 1104:' | sed -n "$1p")
    [ -n "$place" ] && break
    kill -0 "$driver_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$place" ] || { fail "the driver never gave the control's place ($2)"; return; }
  read -r _ _ x y w h <<<"$place"
  import -window root -crop "${w}x${h}+${x}+${y}" +repage -depth 8 "$work/$2.ppm" ||
    fail "no capture of the X display ($2)"
}
capture 1 before
capture 2 after
wait "$driver_pid" || { cat "$work/driver.out" >&2; fail "window driver"; }

pixels=$root/tests/e2e_score/score_pixels.py
for shot in before after; do
  [ -f "$work/$shot.ppm" ] || continue
  python3 "$pixels" "$work/$shot.ppm" || fail "the score on the display $shot the benchmark"
done
tr -d '\r' <"$work/program/log.txt" | grep -q "Benchmark score: " || fail "the benchmark gave no score"
[ $failures -eq 0 ] && echo "e2e score: ok"
[ $failures -eq 0 ]
