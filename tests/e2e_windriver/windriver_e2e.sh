#!/usr/bin/env bash
# The window driver ends the program it started when it cannot go on, and
# answers the boxes a step may meet:
#   windriver_e2e.sh <tree> <scenario> <kova_torvane.exe> <kova_windriver.exe>
# <tree> is the build tree, i686 or x86_64. In the first two scenarios the
# program waits in its "/info" box, so it would run forever if nothing ended it.
export LC_ALL=C
set -uo pipefail
. "$(dirname "$0")/../e2e_common.sh"
tree=$1 scenario=$2 program=$3 driver=$4
e2e_begin windriver
cp "$program" "$work/kova_torvane.exe"
start_command="\"$(windows_path "$work/kova_torvane.exe")\" /info"

# Waits up to 10 s for no program of this run to be left.
programs_gone() {
  local i
  for i in $(seq 1 100); do
    [ -z "$(e2e_running_programs)" ] && return 0
    sleep 0.1
  done
  return 1
}

case $scenario in
failed_command)
  # The box is there, the window the next command asks for never comes.
  "$winerun" --timeout 60 "$driver" start "$start_command" wait "KOVA Torvane" 30000 \
    wait "No such window" 1000 >"$work/driver.out" 2>&1
  rc=$?
  [ "$rc" -eq 1 ] || fail "the driver ended with $rc, not 1: $(cat "$work/driver.out")"
  grep -q "ending the started program" "$work/driver.out" || fail "the driver did not say it ended the program"
  ;;
killed_driver)
  # The driver alone is killed, as a time limit would, while the program
  # waits; nothing else of the run is touched.
  cp "$driver" "$work/kova_windriver.exe"
  "$winerun" --timeout 60 "$work/kova_windriver.exe" start "$start_command" wait "KOVA Torvane" 30000 \
    sleep 100000 >"$work/driver.out" 2>&1 &
  runner=$!
  for i in $(seq 1 300); do
    grep -q "kova_torvane.exe" < <(e2e_running_programs) && break
    sleep 0.1
  done
  sleep 1
  driver_pid=$(e2e_running_programs | grep -m1 "kova_windriver.exe" | cut -d' ' -f1)
  if [ -z "$driver_pid" ]; then
    fail "the driver did not start the program: $(cat "$work/driver.out")"
  else
    kill -KILL "$driver_pid"
  fi
  wait "$runner"
  ;;
answer_boxes)
  # A start refused with its box (buffers no process can have): the box is
  # answered while the driver waits for the start button; with no box to
  # meet, the step only waits.
  printf '<kova_torvane><startup_options width="99999999" height="600"/></kova_torvane>\n' >"$work/startup_options.xml"
  title="KOVA Torvane X 2.3.4"
  "$winerun" --timeout 110 "$driver" start "\"$(windows_path "$work/kova_torvane.exe")\"" timeout 120000 \
    wait "$title" 60000 click "$title" 1000 waitenabled "$title" 1000 0 \
    answerboxes "$title" 1000 "KOVA Torvane ERROR" 120000 \
    answerboxes "$title" 1000 "KOVA Torvane ERROR" 1000 \
    close "$title" waitexit 60000 >"$work/driver.out" 2>&1 || fail "the driver failed: $(cat "$work/driver.out")"
  # NOTE: the driver prints a box's texts on the lines after its title.
  [ "$(grep -ac '^answerboxes: box "KOVA Torvane ERROR": ' "$work/driver.out")" -eq 1 ] &&
    tr -d '\r' <"$work/driver.out" | grep -aqxF "(KOVA_GPU_Furry_Test) Unable to allocate the frame buffers for 99999999x600. Test startup failed." ||
    fail "the refusal's box was not answered once: $(cat "$work/driver.out")"
  answered=$(grep -a '^answerboxes: [0-9]* answered' "$work/driver.out" | cut -d' ' -f2 | tr '\n' ' ')
  [ "$answered" = "1 0 " ] || fail "answered per step: $answered"
  ;;
*)
  echo "unknown scenario $scenario" >&2
  exit 2
  ;;
esac
programs_gone || fail "the started program still runs: $(e2e_running_programs)"

[ $failures -eq 0 ] && echo "e2e windriver $scenario ($tree): ok"
[ $failures -eq 0 ]
