#!/usr/bin/env bash
# The window driver ends the program it started when it cannot go on:
#   windriver_e2e.sh <tree> <scenario> <kova_torvane.exe> <kova_windriver.exe>
# <tree> is the build tree, i686 or x86_64. The program waits in its "/info"
# box, so it would run forever if nothing ended it.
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
*)
  echo "unknown scenario $scenario" >&2
  exit 2
  ;;
esac
programs_gone || fail "the started program still runs: $(e2e_running_programs)"

[ $failures -eq 0 ] && echo "e2e windriver $scenario ($tree): ok"
[ $failures -eq 0 ]
