#!/usr/bin/env bash
# From the main dialog under Wine: "Vantix" writes the embedded utility to
# the temporary folder and starts it; "Screenshot" during a stress test
# writes a JPEG of the test window into the screenshots folder.
#   extras_e2e.sh <tree> <kova_torvane.exe> <kova_windriver.exe> <simulated driver>
#                 <embedded program> fixture|vantix
# The fixture leaves "<its name>.ran" when it runs; vantix.exe, finding no
# GPU driver in the temporary folder, ends at once without a window.
set -uo pipefail
. "$(dirname "$0")/../e2e_common.sh"
tree=$1 program=$2 driver=$3 nvapi=$4 embedded=$5 embedded_kind=$6
e2e_begin extras
e2e_require_drawing "$tree"
mkdir -p "$work/program" "$work/shots"
cp "$program" "$work/program/kova_torvane.exe"
cp "$nvapi" "$work/program/$(e2e_nvapi_dll "$tree")"
cd "$work"

export KOVA_NVAPI_SCENARIO=$(windows_path "$root/tests/sim_nvapi/scenarios/two_nvidia_gpus.json")
export WINEDLLOVERRIDES="nvapi,nvapi64,atiadlxx,atiadlxy=n"
printf '<kova_torvane>\r\n\t<startup_options width="64" height="64" hardware_polling_interval="250" screenshots_folder="%s"/>\r\n</kova_torvane>' \
  "$(windows_path "$work/shots")" >"$work/program/startup_options.xml"

# The Wine user's temporary folder (Wine sets TEMP from its registry).
temp_dir=$(ls -d "$WINEPREFIX"/drive_c/users/*/Temp 2>/dev/null | head -n 1)
[ -n "$temp_dir" ] || temp_dir=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Local/Temp 2>/dev/null | head -n 1)
[ -n "$temp_dir" ] || { echo "no Wine temporary folder under $WINEPREFIX" >&2; exit 1; }
utilities() { (cd "$temp_dir" && ls vantix_*.exe 2>/dev/null) | sort; }
utilities >"$work/utilities.before"

title="KOVA Torvane X 2.3.4"
dialog="#32770:$title"
run_driver 240 start "\"$(windows_path "$work/program/kova_torvane.exe")\"" \
  wait "$title" 60000 \
  waitenabled "$dialog" 1022 1 \
  click "$dialog" 1022 \
  select "$dialog" 1097 "Furry KOVA" \
  waitenabled "$dialog" 1000 1 \
  click "$dialog" 1000 \
  waitclass KOVA_Torvane_3D_Window "KOVA Torvane" 30000 \
  waittext "$dialog" 1051 "!00:00:00" 90000 \
  click "$dialog" 1019 \
  waittext "$dialog" 1051 "!00:00:01" 90000 \
  sleep 2000 \
  closeclass KOVA_Torvane_3D_Window \
  waitenabled "$dialog" 1000 1 \
  close "$title" waitexit 30000

# Vantix: a new copy of the embedded program, started. NOTE: the launcher's
# unit test may write its fixture into the same folder at the same time.
utilities >"$work/utilities.after"
added=$(comm -13 "$work/utilities.before" "$work/utilities.after")
written=0
for exe in $added; do
  cmp -s "$temp_dir/$exe" "$embedded" || continue
  written=$((written + 1))
  [ "$embedded_kind" = fixture ] || continue
  marker=$temp_dir/${exe%.exe}.ran
  for _ in $(seq 1 100); do [ -f "$marker" ] && break; sleep 0.2; done
  [ -f "$marker" ] || fail "the written utility $exe did not run"
done
[ "$written" -ge 1 ] || fail "no new copy of the embedded program in $temp_dir: '$added'"

# Screenshot: one JPEG named by the local time, of the test window's size.
shots=$(ls "$work/shots")
if ! grep -qE '^torvane_[0-9]{4}_[0-9]{1,2}_[0-9]{1,2}_[0-9]{2}_[0-9]{2}_[0-9]{2}\.jpg$' <<<"$shots" ||
   [ "$(wc -l <<<"$shots")" -ne 1 ]; then
  fail "screenshots folder holds '$shots'"
else
  size=$(python3 - "$work/shots/$shots" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
assert data[:2] == b"\xff\xd8", "not a JPEG"
i = 2
while i < len(data):
    marker, length = data[i + 1], struct.unpack(">H", data[i + 2:i + 4])[0]
    if marker in (0xC0, 0xC1, 0xC2):
        height, width = struct.unpack(">HH", data[i + 5:i + 9])
        print(f"{width}x{height}")
        break
    i += 2 + length
PY
)
  [ "$size" = "64x64" ] || fail "screenshot is '$size', not 64x64"
fi
grep -q "Unable to start Vantix" "$work/program/log.txt" && fail "Vantix did not start"
grep -q "unable to render the 3D score" "$work/program/log.txt" && fail "the 3D score switched itself off"

cat "$work/driver.out"
[ $failures -eq 0 ] && echo "e2e extras: ok"
[ $failures -eq 0 ]
