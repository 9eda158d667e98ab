#!/usr/bin/env bash
# End-to-end runs of the stress-test program's main dialog under Wine, with
# the simulated NVIDIA driver playing two GPUs:
#   dialog_e2e.sh <tree> <scenario> <kova_torvane.exe> <kova_windriver.exe> <simulated driver>
# <tree> is the build tree, i686 or x86_64; the simulated driver goes beside
# the program under the name that build loads.
set -uo pipefail
. "$(dirname "$0")/../e2e_common.sh"
tree=$1 scenario=$2 program=$3 driver=$4 nvapi=$5
case $scenario in stress_test | negative_timer_periods) e2e_require_drawing "$tree" ;; esac
e2e_begin dialog
mkdir -p "$work/program"
cp "$program" "$work/program/kova_torvane.exe"
cp "$nvapi" "$work/program/$(e2e_nvapi_dll "$tree")"
cd "$work"

# e2e_close_ms TREE MS: the time a close may take, scaled for an emulated
# 32-bit program, whose shutdown runs several times slower under qemu.
# NOTE: Wine without a window manager waits up to 2 s for each captioned
# window to be unmapped, and a close over a dialog takes both.
e2e_close_ms() {
  if [ "$1" = i686 ] && [ "${KOVA_WINE_32BIT:-}" = emulated ]; then
    echo $(($2 * ${KOVA_EMULATION_TIME_SCALE:-5}))
  else
    echo "$2"
  fi
}

log_messages() { cut -c26- "$work/program/log.txt" | tr -d '\r' | iconv -f CP1252 -t UTF-8; }

# The shipped two-GPU scenario with the GPU temperatures of this run: the
# GeForce GTX 580 (bus 1, the first record) and the GeForce GTX 980 (bus 3).
write_scenario() {
  python3 - "$root/tests/sim_nvapi/scenarios/two_nvidia_gpus.json" "$work/scenario.json" "$1" "$2" <<'PY'
import json, sys
source, target, gtx580, gtx980 = sys.argv[1:]
scenario = json.load(open(source))
for gpu in scenario["gpus"]:
    temperature = json.loads(gtx580 if gpu["name"] == "GeForce GTX 580" else gtx980)
    gpu["thermal"]["sensors"][0]["current"] = temperature
json.dump(scenario, open(target, "w"))
PY
}

write_options() {
  printf '<kova_torvane>\r\n\t<startup_options %s/>\r\n</kova_torvane>' "$1" \
    >"$work/program/startup_options.xml"
}

export KOVA_NVAPI_SCENARIO=$(windows_path "$work/scenario.json")
export WINEDLLOVERRIDES="nvapi,nvapi64,atiadlxx,atiadlxy=n"
# NOTE: the dialog opens at its stored position (by default too), which
# gives it the version title.
title="KOVA Torvane X 2.3.4"
dialog="#32770:$title"

# saved_position_is_not_used X Y MAX_X MAX_Y WHY: a start with the saved
# position (X, Y) logs that it shows too little of the dialog on any screen,
# and the close stores a position within (0..MAX_X, 0..MAX_Y) instead.
saved_position_is_not_used() {
  local x y options=$work/program/startup_options.xml
  write_scenario 45 45
  write_options "dlgbox_pos_x=\"$1\" dlgbox_pos_y=\"$2\""
  drive sleep 500 close "$title" waitexit 30000
  grep -qx "The saved position of the main dialog ($1, $2) shows too little of it on any screen: the dialog opens at its default place." \
    <<<"$(log_messages)" || fail "no line for the position ($1, $2)"
  x=$(sed -n 's/^\t\tdlgbox_pos_x="\(-\{0,1\}[0-9]*\)"\r$/\1/p' "$options")
  y=$(sed -n 's/^\t\tdlgbox_pos_y="\(-\{0,1\}[0-9]*\)"\r$/\1/p' "$options")
  { [ -n "$x" ] && [ -n "$y" ] && [ "$x" -ge 0 ] && [ "$x" -le "$3" ] && [ "$y" -ge 0 ] && [ "$y" -le "$4" ]; } ||
    fail "the stored position ($x, $y) $5"
}

drive() {
  run_driver 200 start "\"$(windows_path "$work/program/kova_torvane.exe")\"" \
    wait "$title" 60000 "$@"
}

case $scenario in
gpu_lines)
  # 50 degrees for the first 20 s of the driver's life, then 61.
  write_scenario '{"timeline": [[0, 50], [20000, 61]]}' 45
  drive waittext "$dialog" 1055 "= NVIDIA GeForce GTX 580" 20000 \
        waittext "$dialog" 1053 "TEMP:50" 20000 \
        waittext "$dialog" 1053 "LOAD:99%, FAN:65%" 1000 \
        waittext "$dialog" 1054 " P0 - CORE:" 1000 \
        waittext "$dialog" 1053 "TEMP:61" 40000 \
        select "$dialog" 1034 GPU2 \
        waittext "$dialog" 1055 "= NVIDIA GeForce GTX 980" 5000 \
        waittext "$dialog" 1054 "= CORE:1215MHz, MEM:3505MHz, VDDC:1.187V" 5000 \
        close "$title" waitexit 30000
  messages=$(log_messages)
  grep -qx "Found 2 GPUs." <<<"$messages" || fail "no detection line"
  grep -qx -- "- GPU 1:  NVIDIA GeForce GTX 580" <<<"$messages" || fail "GPUs not in bus order"
  grep -qx "  - GTX 600 series - GPU base clock: 1126MHz - GPU boost clock: 1216MHz" <<<"$messages" ||
    fail "boost GPU not logged"
  grep -qx "GPU monitoring thread started up ok." <<<"$messages" || fail "no monitoring thread"
  ;;
temperature_protection)
  write_scenario 85 90
  write_options 'gpu_temp_protection="1" gpu_temp_threshold="80" hardware_polling_interval="250"'
  drive waitenabled "$dialog" 1000 1 \
        select "$dialog" 1097 "Furry KOVA" \
        click "$dialog" 1000 \
        box "KOVA Torvane WARNING" "exceeded GPU temperature threshold, stress test has stopped." \
        waitenabled "$dialog" 1000 1 \
        waitenabled "$dialog" 1043 1 \
        sleep 1000 \
        close "$title" waitexit 30000
  messages=$(log_messages)
  grep -qx "Starting stress test..." <<<"$messages" || fail "test not started"
  [ "$(grep -c "exceeded GPU temperature threshold" <<<"$messages")" -eq 1 ] ||
    fail "not exactly one warning: $messages"
  grep -qx "Stress test stopped." <<<"$messages" || fail "test not stopped"
  ;;
stress_test)
  write_scenario 45 45
  write_options 'width="64" height="64" hardware_polling_interval="250"'
  drive select "$dialog" 1097 "Furry KOVA" \
        click "$dialog" 1000 \
        waitenabled "$dialog" 1000 0 \
        waitclass KOVA_Torvane_3D_Window "KOVA Torvane" 30000 \
        waittext "$dialog" 1051 "!00:00:00" 60000 \
        waittext "$dialog" 1057 "=0" 1000 \
        closeclass KOVA_Torvane_3D_Window \
        waitenabled "$dialog" 1000 1 \
        waitenabled "$dialog" 1043 1 \
        close "$title" waitexit 30000
  messages=$(log_messages)
  grep -qx "Starting stress test..." <<<"$messages" || fail "stress test not started"
  [ "$(grep -c "^Stress test stopped.$" <<<"$messages")" -eq 1 ] || fail "not one stop: $messages"
  ;;
negative_timer_periods)
  # Negative periods for both of the dialog's timers: the GPU lines' (the
  # polling interval, from the options file) and the "/scan" start's (the
  # sampling interval, from the command line). Taken as they are, each
  # would be a timer of about 25 days. Both still tick: the scan starts
  # and the lines follow the driver's temperature.
  write_scenario '{"timeline": [[0, 50], [20000, 61]]}' 45
  write_options 'width="64" height="64" hardware_polling_interval="-1"'
  run_driver 200 start "\"$(windows_path "$work/program/kova_torvane.exe")\" /scan /gpu_sensors_sampling_interval_ms=-1" \
        wait "$title" 60000 \
        waitclass KOVA_Torvane_3D_Window "KOVA Torvane" 30000 \
        waittext "$dialog" 1053 "TEMP:50" 20000 \
        waittext "$dialog" 1053 "TEMP:61" 40000 \
        closeclass KOVA_Torvane_3D_Window \
        waitenabled "$dialog" 1000 1 \
        close "$title" waitexit 30000
  messages=$(log_messages)
  [ "$(grep -c "^Stress test stopped.$" <<<"$messages")" -eq 1 ] || fail "no stress test ran: $messages"
  ;;
cpu_burner)
  write_scenario 45 45
  burner_title="KOVA Torvane X - CPU burner 0.1.0"
  burner="#32770:$burner_title"
  # Two workers, so the run leaves the shared machine usable. The dialog is
  # closed while they burn and opened again to stop them.
  drive select "$dialog" 1097 "CPU burner" \
        click "$dialog" 1000 \
        wait "$burner_title" 20000 \
        waittext "$burner" 1087 "=Status: [ stopped ]" 5000 \
        settext "$burner" 1066 2 \
        click "$burner" 1086 \
        waittext "$burner" 1087 "=Status: [ running ]" 5000 \
        waitenabled "$burner" 1086 0 \
        sleep 1000 \
        close "$burner_title" \
        click "$dialog" 1000 \
        wait "$burner_title" 20000 \
        waittext "$burner" 1087 "=Status: [ running ]" 5000 \
        waittext "$burner" 1066 "=2" 1000 \
        waitenabled "$burner" 1086 0 \
        click "$burner" 1072 \
        waittext "$burner" 1087 "=Status: [ stopped ]" 20000 \
        waitenabled "$burner" 1086 1 \
        close "$burner_title" \
        close "$title" waitexit 30000
  log_messages | python3 -c '
import re, sys
lines = [l[len("CPU burner - "):] for l in sys.stdin.read().splitlines() if l.startswith("CPU burner - ")]
def ids(pattern):
    return [int(m.group(1)) for m in (re.fullmatch(pattern, l) for l in lines) if m]
main, workers = ids(r"starting main thread (\d+)"), ids(r"starting worker thread (\d+)")
stopped, killed = ids(r"worker thread (\d+) stopped"), ids(r"worker thread (\d+) killed")
first_killed = min(i for i, l in enumerate(lines) if l.endswith(" killed"))
last_stopped = max(i for i, l in enumerate(lines) if re.fullmatch(r"worker thread \d+ stopped", l))
assert len(main) == 1 and len(workers) == 2, lines
assert sorted(stopped) == sorted(workers) == sorted(killed), lines
assert last_stopped < first_killed, lines
assert lines[-1] == "main thread %d stopped" % main[0], lines
' || fail "CPU burner log lines"
  ;;
cpu_burner_at_exit)
  write_scenario 45 45
  burner_title="KOVA Torvane X - CPU burner 0.1.0"
  burner="#32770:$burner_title"
  # The program ends while a worker burns: the burner stops before the
  # program frees its resources.
  drive select "$dialog" 1097 "CPU burner" \
        click "$dialog" 1000 \
        wait "$burner_title" 20000 \
        settext "$burner" 1066 1 \
        click "$burner" 1086 \
        waittext "$burner" 1087 "=Status: [ running ]" 5000 \
        close "$burner_title" \
        close "$title" waitexit 30000
  messages=$(log_messages)
  grep -A1 -E "^CPU burner - main thread [0-9]+ stopped$" <<<"$messages" |
    grep -qx "Freeing KOVA Torvane X resources..." || fail "burner not stopped at exit: $messages"
  ;;
close_over_settings_sysclose | close_over_image_chooser_sysclose)
  # The title bar's close (or the taskbar's "Close window") while the main
  # dialog is disabled under the settings dialog, or under the image chooser
  # the settings dialog opened: the program ends as after any close, with
  # the options written and unapplied settings left out of them.
  write_scenario 45 45
  write_options 'width="640" height="480"'
  settings_title="KOVA Torvane settings"
  settings="#32770:$settings_title"
  open_over=(click "$dialog" 1066 wait "$settings_title" 20000
             settext "$settings" 1078 77)
  case $scenario in
  close_over_image_chooser_*)
    open_over+=(click "$settings" 1067 wait "KOVA Torvane - Image selection" 20000) ;;
  esac
  drive "${open_over[@]}" sleep 500 sysclose "$dialog" waitexit "$(e2e_close_ms "$tree" 8000)"
  # The options file given holds no position: one there was written at exit.
  options=$work/program/startup_options.xml
  grep -q $'^\t\tdlgbox_pos_x="[0-9]*"\r$' "$options" || fail "options not written at exit"
  grep -q $'^\t\twidth="640"\r$' "$options" || fail "width not kept"
  ! grep -q 'gpu_temp_threshold="77' "$options" || fail "a setting never applied was written"
  grep -qx "Freeing KOVA Torvane X resources..." <<<"$(log_messages)" || fail "no freeing line"
  [ "$(log_messages | tail -n 1)" = "Exit from KOVA Torvane X." ] || fail "no exit line"
  ;;
close_over_burner_*)
  # The main window closed while the burner's dialog is open over it, the
  # burner started or not, by the title bar's close (sysclose) or the skin's
  # X button (command 1095): the program ends as after any close, the
  # burner's dialog with it, and no burner thread outlives the shutdown.
  write_scenario 45 45
  burner_title="KOVA Torvane X - CPU burner 0.1.0"
  burner="#32770:$burner_title"
  start_burner=()
  case $scenario in
  *_running_*)
    start_burner=(settext "$burner" 1066 1 click "$burner" 1086
                  waittext "$burner" 1087 "=Status: [ running ]" 5000 sleep 500) ;;
  esac
  case $scenario in
  *_sysclose) close_main=(sysclose "$dialog") ;;
  *_xbutton) close_main=(command "$dialog" 1095) ;;
  *) echo "unknown scenario $scenario" >&2; exit 2 ;;
  esac
  drive select "$dialog" 1097 "CPU burner" \
        click "$dialog" 1000 \
        wait "$burner_title" 20000 \
        waittext "$burner" 1087 "=Status: [ stopped ]" 5000 \
        "${start_burner[@]}" \
        "${close_main[@]}" \
        waitexit "$(e2e_close_ms "$tree" 8000)"
  messages=$(log_messages)
  [ -f "$work/program/startup_options.xml" ] || fail "no options file written"
  grep -qx "Freeing KOVA Torvane X resources..." <<<"$messages" || fail "no freeing line"
  [ "$(tail -n 1 <<<"$messages")" = "Exit from KOVA Torvane X." ] || fail "no exit line"
  case $scenario in
  *_running_*)
    grep -A1 -E "^CPU burner - main thread [0-9]+ stopped$" <<<"$messages" |
      grep -qx "Freeing KOVA Torvane X resources..." || fail "burner not stopped before the freeing"
    [ "$(grep -cE "^CPU burner - worker thread [0-9]+ stopped$" <<<"$messages")" -eq 1 ] ||
      fail "the worker did not stop"
    ;;
  *)
    ! grep -q "^CPU burner - starting" <<<"$messages" || fail "a burner thread was started"
    ;;
  esac
  ;;
close_in_time)
  write_scenario 45 45
  # The dialog goes away and the process ends within 3 s of the close, also
  # while the monitoring thread waits out a polling interval of 20 s; an
  # emulated 32-bit program gets its scaled time (the x86_64 tree holds the
  # 3 s), since its shutdown runs several times slower under qemu.
  write_options 'hardware_polling_interval="20000"'
  close_ms=$(e2e_close_ms "$tree" 3000)
  drive sleep 1500 timeout $close_ms close "$title" waitexit $close_ms
  options=$work/program/startup_options.xml
  [ -f "$options" ] || fail "no options file written"
  grep -q $'^\t\tdlgbox_pos_x="[0-9]*"\r$' "$options" || fail "dialog position not stored"
  grep -q $'^\t\thardware_polling_interval="20000"\r$' "$options" || fail "polling interval not kept"
  [ "$(log_messages | tail -n 1)" = "Exit from KOVA Torvane X." ] || fail "no exit line"
  ;;
position_off_screen)
  # The position a monitor unplugged since leaves behind: the dialog opens
  # where it opens without one, and the close stores a position on the
  # screen (1600 x 1200), so the next start shows it too.
  saved_position_is_not_used 5000 5000 1599 1199 "is not on the screen"
  ;;
position_sliver)
  # A position that leaves only the see-through corner of the dialog, 3 x 3
  # pixels, on the screen (1600 x 1200): nothing of it shows, so it opens
  # where it opens without one and the close stores a position on the screen.
  saved_position_is_not_used 1597 1197 1200 720 "does not show the whole dialog"
  ;;
hung_driver)
  # The first poll's limit-status call for the second GPU never returns
  # (start-up asks for none). The close must still end the program within
  # two polling periods (1000 ms each) and what shutdown does after them,
  # with the options written, the exit logged and the driver left in place.
  write_scenario 45 45
  e2e_hang_nvapi_call "$work/scenario.json" GPU_GetLimitStatus '{"sequence": [0, 1]}' "$work/hang.txt"
  drive sleep 1500 close "$title" waitexit $((2000 + 800))
  e2e_check_hang_report "$work/hang.txt" GPU_GetLimitStatus
  [ -f "$work/program/startup_options.xml" ] || fail "no options file written"
  [ "$(log_messages | tail -n 1)" = "Exit from KOVA Torvane X." ] || fail "no exit line"
  ;;
*)
  echo "unknown scenario $scenario" >&2
  exit 2
  ;;
esac

cat "$work/driver.out"
[ $failures -eq 0 ] && echo "e2e $scenario: ok"
[ $failures -eq 0 ]
