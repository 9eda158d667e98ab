#!/usr/bin/env bash
# End-to-end test runs of the stress-test program under Wine:
#   runs_e2e.sh <scenario> <kova_torvane.exe> <kova_windriver.exe>
set -uo pipefail
# NOTE: the titles carry the Windows-1252 degree sign, which is no UTF-8.
export LC_ALL=C
. "$(dirname "$0")/../e2e_common.sh"
scenario=$1 program=$2 driver=$3
e2e_begin runs
cp "$program" "$work/kova_torvane.exe"
program_windows_path=$(windows_path "$work/kova_torvane.exe")

# The log's messages without their time prefix (a box's text may run over
# several lines, and only its first carries the prefix).
log_messages() { tr -d '\r' <"$work/log.txt" | sed -E 's#^[0-9]{4}/[0-9]{2}/[0-9]{2} @ [0-9]{2}:[0-9]{2}:[0-9]{2} >> ##'; }
drive() { run_driver 240 "$@"; }
# Line number of the first log line equal to $1 (0 when missing).
line_of() { log_messages | grep -nxF -m1 -- "$1" | cut -d: -f1 | grep . || echo 0; }

# NOTE: the main dialog opens at its stored position, by default too, which
# gives it the version title.
case $scenario in
scan_time)
  drive start "\"$program_windows_path\" /scan /max_scan_time=5" timeout 120000 \
    wait "KOVA Torvane X 2.3.4" 60000 dismiss "KOVA Torvane Information" \
    close "KOVA Torvane X 2.3.4" waitexit 60000
  start=$(line_of "Start with scan enabled.")
  box=$(line_of "KOVA Torvane X information: Artifacts scanning session over (duration: 5 sec).")
  stopped=$(line_of "Stress test stopped.")
  # NOTE: the limit is tested once a second at a frame boundary, and a frame
  # on a loaded llvmpipe can take over a second, so the logged test time may
  # pass the limit by a few seconds.
  duration=$(log_messages | grep -nxE -m1 "Stress test duration: 00:00:0[5-9]" | cut -d: -f1 | grep . || echo 0)
  [ "$start" -gt 0 ] || fail "no start line"
  [ "$box" -gt "$start" ] || fail "no scan-time end after the start"
  [ "$stopped" -gt "$box" ] || fail "no stop line after the scan-time end"
  [ "$duration" -eq $((stopped + 1)) ] || fail "no duration of 5 to 9 s right after the stop line"
  log_messages | grep -qxF "No artifacts found." || fail "the box does not say no artifacts were found"
  [ "$(log_messages | grep -cxF 'Stress test stopped.')" -eq 1 ] || fail "the test was stopped more than once"
  ;;
stop_mid_frame)
  # The run goes on until its window is closed; the close arrives while a
  # frame is being drawn, and the window must be gone once that frame ends.
  # NOTE: the frame rate in the title is a one-second average and the tests
  # run side by side on one llvmpipe, so a single frame can take twice the
  # average; the bound is two frames and 1500 ms, which still fails a stop
  # that waits for further frames, the UI thread or the end of the run. The
  # measured stop time is printed for the record.
  drive start "\"$program_windows_path\" /scan /max_scan_time=0" timeout 120000 \
    wait "KOVA Torvane X 2.3.4" 60000 waittext "KOVA Torvane X 2.3.4" 1051 '!00:00:00' 120000 \
    sleep 500 closeclass KOVA_Torvane_3D_Window \
    close "KOVA Torvane X 2.3.4" waitexit 60000
  report=$(grep -a -m1 '^closeclass:' "$work/driver.out")
  fps=$(sed -n 's/.* - \([0-9]*\)FPS - .*/\1/p' <<<"$report")
  ms=$(sed -n 's/.* hidden after \([0-9]*\) ms, .*/\1/p' <<<"$report")
  if [ -z "$fps" ] || [ -z "$ms" ]; then
    fail "no frame rate or stop time in: $report"
  else
    [ "$fps" -gt 0 ] || fail "no frame drawn: $report"
    limit=$(( 2 * ((1000 + fps - 1) / fps) + 1500 ))
    [ "$ms" -le "$limit" ] || fail "stop took $ms ms, more than two frames and 1500 ms ($limit ms)"
    echo "stop after $ms ms at $fps FPS (limit $limit ms)"
  fi
  [ "$(line_of "Stress test stopped.")" -gt 0 ] || fail "no stop line"
  log_messages | grep -qE "^Stress test duration: 00:[0-9]{2}:[0-9]{2}$" || fail "duration not logged"
  ;;
*)
  echo "unknown scenario $scenario" >&2
  exit 2
  ;;
esac

[ $failures -eq 0 ] && echo "e2e $scenario: ok"
[ $failures -eq 0 ]
