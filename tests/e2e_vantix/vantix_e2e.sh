#!/usr/bin/env bash
# End-to-end runs of the monitoring utility under Wine with the simulated
# drivers beside it, used through kova_windriver:
#   vantix_e2e.sh <scenario> <vantix.exe> <kova_windriver.exe> <nvapi dll> <atiadlxx.dll> <OpenCL.dll>
set -uo pipefail
# Byte-wise text tools: the dialog texts hold the ANSI degree sign.
export LC_ALL=C
. "$(dirname "$0")/../e2e_common.sh"
scenario=$1 program=$2 driver=$3 nvapi=$4 adl=$5 opencl=$6
e2e_begin vantix
here=$root/tests/e2e_vantix
mkdir -p "$work/program"
cp "$program" "$work/program/vantix.exe"
cd "$work"

title="KOVA Vantix 0.7.2"
about="About KOVA Vantix"
deg=$'\xB0'

# The simulated drivers a scenario puts beside the program.
with_nvidia() {
  cp "$nvapi" "$work/program/"
  cp "$opencl" "$work/program/OpenCL.dll"
  python3 - "$here/nvidia_gpus.json" "$work/nvidia.json" "${1:-}" <<'PY'
import json, sys
source, target, temperature = sys.argv[1:]
scenario = json.load(open(source))
if temperature:
    scenario["gpus"][0]["thermal"]["sensors"][0]["current"] = json.loads(temperature)
json.dump(scenario, open(target, "w"))
PY
  export KOVA_NVAPI_SCENARIO=$(windows_path "$work/nvidia.json")
  export KOVA_SIM_OPENCL_SCENARIO=$(windows_path "$here/opencl_platforms.json")
}

with_amd() {
  cp "$adl" "$work/program/atiadlxx.dll"
  export KOVA_SIM_ADL_SCENARIO=$(windows_path "$here/amd_gpu.json")
}

export KOVA_WINEDLLOVERRIDES="nvapi,nvapi64,atiadlxx,atiadlxy,opencl=n"
drive() {
  run_driver 200 start "\"$(windows_path "$work/program/vantix.exe")\"" wait "$title" 60000 "$@"
}

# expect_texts WINDOW ID TEXT ...: the driver waits for each control to
# read exactly its text (the first poll may still be on its way).
# NOTE: the wait bounds no figure: the texts come with the start's detection
# and first poll, which under a loaded CI machine (PoCL loaded for the
# OpenCL line) took over 5 s; a text that never comes still fails.
text_wait_ms=30000
# NOTE: Wine hands a program its command line as UTF-8, where the ANSI
# degree sign 0xB0 is no character: such a text is waited for by its
# longest plain part, printed, and compared here (check_texts).
expect_args=()
exact_texts=()
expect_texts() {
  local window=$1 id text fragment
  shift
  expect_args=()
  while [ $# -ge 2 ]; do
    id=$1 text=$2
    shift 2
    if [[ "$text" == *$'\xB0'* ]]; then
      fragment=$(tr '\260' '\n' <<<"$text" | awk '{ if (length($0) > length(best)) best = $0 } END { print best }')
      expect_args+=(waittext "$window" "$id" "$fragment" "$text_wait_ms" text "$window" "$id")
      exact_texts+=("text $id: \"$text\"")
    else
      expect_args+=(waittext "$window" "$id" "=$text" "$text_wait_ms")
    fi
  done
}

# The driver's output without Wine's carriage returns.
driver_out() { tr -d '\r' <"$work/driver.out"; }

check_texts() {
  local line
  for line in "${exact_texts[@]}"; do
    driver_out | grep -aqxF -- "$line" || fail "no line '$line'"
  done
}

case $scenario in
nvidia_golden)
  with_nvidia 65
  expect_texts "$title" \
    1035 "NVIDIA GeForce GTX 680" 1037 "GK104 (1536 cores)" 1041 "10DE-1180" 1043 "MSI (1462-2840)" \
    1058 "80.04.09.00.01" 1060 "2048MB GDDR5 256-bit, bandwidth: 96.1 GB/s" 1061 "195W" \
    1063 "1 / 16 / PCI-E x16" 1066 "R344.52 (R344.52 - r343_00)" \
    1093 "OpenCL 1.2 (GPU compute units: 8@1006MHz)" 1096 "2-way SLI enabled (2 physical GPUs)" \
    1098 "Texture: 128.8 GTexel/sec - Pixel: 32.2 GPixel/sec" \
    1044 "65${deg}C, 149${deg}F" 1046 "N/A" 1050 "97%" 1053 "25%, 512MB" 1081 "41%" 1078 "40%" \
    1113 "power:1 - temperature:0 - voltage:0 - overvoltage:0" 1102 "1006MHz" 1104 "1058MHz" \
    1088 "P0" 1083 "1006MHz" 1085 "1502MHz" 1087 "1.175V" 1092 "P0" 1084 "1006MHz" 1089 "1502MHz" \
    1091 "1.175V" 1107 "85.0 % TDP" 1110 "100.0 % TDP" 1100 "1058MHz" 1101 "1502MHz" 1103 "1.175V"
  first=("${expect_args[@]}")
  # The second GPU: another maker's id reads NVIDIA, no boost clocks, and
  # nothing of the first GPU's clock rows stays.
  expect_texts "$title" \
    1035 "NVIDIA GeForce GTX 580" 1043 "NVIDIA (10DE-1500)" 1063 "2 / 17 / PCI-E x8" \
    1093 "OpenCL 1.1 (GPU compute units: 16@1544MHz)" 1044 "81${deg}C, 177${deg}F" 1046 "52${deg}C" \
    1078 "65%, 2100 RPM" 1102 "" 1104 "" 1088 "P0" 1083 "772MHz" 1092 "P0" 1089 "2004MHz" \
    1098 "Texture: 49.4 GTexel/sec - Pixel: 37.1 GPixel/sec"
  drive "${first[@]}" \
        waittext "$title" 1068 "OpenGL " 1000 waittext "$title" 1111 "Build " 1000 \
        waittext "$title" 1070 "!Static" 1000 waittext "$title" 1072 "!Static" 1000 \
        select "$title" 1034 "GPU 2: NVIDIA GeForce GTX 580" \
        "${expect_args[@]}" \
        select "$title" 1034 "GPU 1: NVIDIA GeForce GTX 680" \
        waittext "$title" 1035 "=NVIDIA GeForce GTX 680" 5000 \
        waittext "$title" 1102 "=1006MHz" 5000 \
        close "$title" waitexit 30000
  check_texts
  ;;
amd_golden)
  with_amd
  expect_texts "$title" \
    1035 "AMD Radeon HD 7970" 1037 "Tahiti XT (2048 cores)" 1041 "1002-6798" 1043 "Sapphire (174B-3000)" \
    1061 "250W" 1093 "No OpenCL support" 1096 "SLI disabled (1 physical GPUs)" \
    1044 "65${deg}C, 150${deg}F" 1046 "N/A" 1050 "99%" 1078 "40%, 1500 RPM" \
    1113 "power:0 - temperature:0 - voltage:0 - overvoltage:0" 1107 "" 1110 "" 1103 ""
  drive "${expect_args[@]}" close "$title" waitexit 30000
  check_texts
  ;;
live_values)
  # 50 degrees until 20 s after the driver was loaded, then 77.
  with_nvidia '{"timeline": [[0, 50], [20000, 77]]}'
  drive waittext "$title" 1044 "C, 122" 20000 \
        waittext "$title" 1044 "C, 170" 40000 \
        close "$title" waitexit 30000
  # The driver was loaded before the window existed, so the change came at
  # most 20 s after the window appeared; the text follows within 2 s.
  shown=$(driver_out | sed -n "s/^wait: \"$title\" after \([0-9]*\) ms$/\1/p")
  changed=$(driver_out | sed -n "s/^waittext 1044: \"77.*\" after \([0-9]*\) ms$/\1/p")
  [ -n "$shown" ] && [ -n "$changed" ] || fail "no times in: $(cat "$work/driver.out")"
  # Emulated 32-bit code may take the session's time scale for a poll.
  . "$root/tools/wine-host.sh"
  scale=1
  [ "$(pe_machine "$program")" = i386 ] && scale=$(kova_emulation_scale)
  [ "${changed:-0}" -le $((${shown:-0} + 20000 + 2000 * scale)) ] ||
    fail "the new temperature showed ${changed} ms after start (window at ${shown} ms)"
  ;;
about_and_link)
  with_nvidia 65
  # The link opens the homepage with the shell; a handler of the prefix
  # records what it was given.
  "$winerun" reg add 'HKLM\Software\Classes\https\shell\open\command' /ve \
    /d "cmd.exe /c echo %1>>$(windows_path "$work/opened.txt")" /f >/dev/null
  drive waittext "$title" 1111 "Build " 5000 text "$title" 1111 \
        command "$title" 1031 \
        wait "$about" 10000 \
        waittext "$about" 1031 "KOVA Vantix 0.7.2, build:" 2000 \
        waittext "$about" 1022 "Build: " 2000 \
        text "$about" 1031 text "$about" 1022 \
        waittext "$about" 1023 "=[ homepage ]" 2000 \
        mouseclick "$about" 1023 \
        sleep 3000 \
        close "$about" \
        close "$title" waitexit 30000
  "$winerun" reg delete 'HKLM\Software\Classes\https\shell\open\command' /ve /f >/dev/null
  # One build stamp: the About box names the main dialog's.
  stamp=$(driver_out | sed -n 's/^text 1111: "Build \(.*\)"$/\1/p')
  [ -n "$stamp" ] || fail "no build stamp in the main dialog"
  driver_out | grep -qxF "text 1031: \"KOVA Vantix 0.7.2, build:$stamp\"" || fail "the About box's title names another stamp than '$stamp'"
  driver_out | grep -qxF "text 1022: \"Build: $stamp\"" || fail "the About box's build text names another stamp than '$stamp'"
  [ -f "$work/opened.txt" ] || fail "the link opened nothing"
  opened=$(tr -d '\r ' <"$work/opened.txt" 2>/dev/null)
  [[ "$opened" == https://* ]] || fail "the link opened '$opened'"
  ;;
screenshot)
  with_nvidia 65
  drive waittext "$title" 1044 "C, 149" 20000 sleep 1500 \
        pixel "$title" 0 3 3 \
        pixel "$title" 1039 3 4 pixel "$title" 1039 -3 4 \
        pixel "$title" 1045 3 4 pixel "$title" 1045 -3 4 \
        pixel "$title" 1050 1 1 \
        close "$title" waitexit 30000
  px() { driver_out | sed -n "s/^pixel $1: //p"; }
  [ "$(px "0 3 3")" = "0 0 0" ] || fail "dialog background is not black: $(px "0 3 3")"
  # 65 of 120 degrees: the bar covers the left of the gauge, not its right.
  [ "$(px "1039 3 4")" != "$(px "1039 -3 4")" ] || fail "GPU temperature gauge is not partly filled"
  # A board temperature of 0: an empty gauge.
  [ "$(px "1045 3 4")" = "$(px "1045 -3 4")" ] || fail "board temperature gauge is not empty"
  ;;
close_in_time)
  with_nvidia 65
  drive sleep 1500 timeout 3000 close "$title" waitexit 3000
  ;;
hung_driver)
  # The polling thread's first limit-status call never returns (detection
  # asks once per GPU, for two GPUs, on the UI thread). Picking the other
  # GPU still shows it, and the close still ends the program within two
  # polling periods (1000 ms each) and what shutdown does after them, with
  # exit code 0 and the driver left in place.
  with_nvidia 65
  e2e_hang_nvapi_call "$work/nvidia.json" GPU_GetLimitStatus '{"sequence": [0, 0, 1]}' "$work/hang.txt"
  drive sleep 1500 \
        select "$title" 1034 "GPU 2: NVIDIA GeForce GTX 580" \
        waittext "$title" 1035 "=NVIDIA GeForce GTX 580" 2000 \
        close "$title" waitexit $((2000 + 800))
  driver_out | grep -q "^waitexit: exit code 0 " || fail "no exit with code 0"
  e2e_check_hang_report "$work/hang.txt" GPU_GetLimitStatus
  ;;
no_gpu)
  # No driver of NVIDIA or AMD and no Intel or S3 adapter: no window, exit 0.
  "$winerun" --timeout 60 "$driver" start "\"$(windows_path "$work/program/vantix.exe")\"" \
    waitexit 30000 >>"$work/driver.out" 2>&1 || fail "vantix did not end by itself with exit code 0"
  driver_out | grep -q "waitexit: exit code 0" || fail "no clean exit"
  ;;
*)
  echo "unknown scenario $scenario" >&2
  exit 2
  ;;
esac

cat "$work/driver.out"
[ $failures -eq 0 ] && echo "e2e $scenario: ok"
[ $failures -eq 0 ]
