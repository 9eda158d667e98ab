#!/usr/bin/env bash
# End-to-end runs of the skinned main dialog and its settings dialog:
#   skin_e2e.sh <scenario> <kova_torvane.exe> <kova_windriver.exe> <nvapi.dll>
#   skin_screenshot  the dialog's pixels show the skin and the chosen items' text
#   settings_apply   settings changed in the dialog reach the options file at the end
set -uo pipefail
. "$(dirname "$0")/../e2e_common.sh"
scenario=$1 program=$2 driver=$3 nvapi=$4
e2e_begin skin
mkdir -p "$work/program"
cp "$program" "$work/program/kova_torvane.exe"
# NOTE: both names, so either build finds the simulated driver.
cp "$nvapi" "$work/program/nvapi.dll"
cp "$nvapi" "$work/program/nvapi64.dll"
cd "$work"

# NOTE: away from where other programs' windows open.
printf '<kova_torvane>\r\n\t<startup_options %s/>\r\n</kova_torvane>' \
  'dlgbox_pos_x="1100" dlgbox_pos_y="640" width="512" height="512" scanner_polling_interval="1000"' \
  >"$work/program/startup_options.xml"

export KOVA_NVAPI_SCENARIO=$(windows_path "$root/tests/sim_nvapi/scenarios/two_nvidia_gpus.json")
export WINEDLLOVERRIDES="nvapi,nvapi64,atiadlxx,atiadlxy=n"
title="KOVA Torvane X 2.3.4"
dialog="#32770:$title"
settings="#32770:KOVA Torvane settings"
# The window driver in the background, so the screen and the files can be
# looked at while the program runs: its output reaches driver.out only when
# it has ended, so await_signal waits for a file that its "signal" command
# makes on its way; finish_driver waits for its end.
drive_in_background() {
  "$winerun" --timeout 200 "$driver" start "\"$(windows_path "$work/program/kova_torvane.exe")\"" \
    wait "$title" 60000 "$@" \
    >>"$work/driver.out" 2>&1 &
  driver_pid=$!
}
await_signal() {
  for _ in $(seq 1 3000); do
    [ -e "$1" ] && return 0
    kill -0 "$driver_pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "the driver never reached $(basename "$1")"
}
finish_driver() { wait "$driver_pid" || { cat "$work/driver.out" >&2; fail "window driver"; }; }

case $scenario in
skin_screenshot)
  # NOTE: the texts are set before the dialog is first shown; the pause lets
  # a loaded machine show and paint it before its pixels are read.
  run_driver 200 start "\"$(windows_path "$work/program/kova_torvane.exe")\"" wait "$title" 60000 \
    waittext "$dialog" 1055 "GeForce" 20000 sleep 5000 \
    capture "$dialog" "$(windows_path "$work/dialog.bmp")" \
    close "$title" waitexit 30000
  python3 "$(dirname "$0")/skin_pixels.py" "$work/dialog.bmp" || fail "the dialog's pixels"
  ;;
settings_apply)
  drive_in_background waitenabled "$dialog" 1066 1 \
    click "$dialog" 1066 \
    wait "KOVA Torvane settings" 10000 \
    select "$settings" 1047 "800x600" \
    select "$settings" 1012 "1500" \
    click "$settings" 1 \
    waitgone "KOVA Torvane settings" 10000 \
    signal "$(windows_path "$work/applied")" \
    waitfile "$(windows_path "$work/options_checked")" 120000 \
    close "$title" waitexit 30000
  await_signal "$work/applied"
  # "Apply changes" leaves the file alone; the program writes it when it
  # ends, after its "Freeing" line. The driver closes the program only once
  # the file has been read here. NOTE: the file is read before the log, so a
  # log without that line proves the file was read before the end.
  options=$work/program/startup_options.xml
  while_running=$(cat "$options")
  if tr -d '\r' <"$work/program/log.txt" | grep -q "^.* >> Freeing "; then
    fail "the program ended before its options file was read while it ran"
  else
    grep -q 'width="512"' <<<"$while_running" || fail "the options file changed at apply"
  fi
  touch "$work/options_checked"
  finish_driver
  grep -q $'^\t\twidth="800"\r$' "$options" || fail "width not written at the end"
  grep -q $'^\t\theight="600"\r$' "$options" || fail "height not written at the end"
  grep -q $'^\t\tscanner_polling_interval="1500"\r$' "$options" || fail "scan period not written at the end"
  [ ! -e "$options.tmp" ] || fail "temporary options file left behind"
  ;;
*)
  echo "unknown scenario $scenario" >&2
  exit 2
  ;;
esac

cat "$work/driver.out"
[ $failures -eq 0 ] && echo "e2e $scenario: ok"
[ $failures -eq 0 ]
