#!/usr/bin/env bash
# End-to-end test runs of the stress-test program under Wine:
#   runs_e2e.sh <tree> <scenario> <kova_torvane.exe> <kova_windriver.exe>
# <tree> is the build tree, i686 or x86_64. The runs that end by scan time
# or a stop draw frames, and so does the fur test beside the CPU burner; the
# starts whose size cannot be served draw none.
set -uo pipefail
# NOTE: the titles carry the Windows-1252 degree sign, which is no UTF-8.
export LC_ALL=C
. "$(dirname "$0")/../e2e_common.sh"
tree=$1 scenario=$2 program=$3 driver=$4
# Which tree runs what, and where each skipped run is made instead.
skip() { echo "SKIPPED: $*"; exit 77; }
case $scenario in
buffers_refused | viewport_scan | fullscreen_scan | viewport_settings) ;;
benchmark_huge)
  [ "$tree" = i686 ] || skip "a 64-bit process has the address space for the buffers of 16384x16384," \
    "so the 64-bit build does not refuse this start; the i686 tree runs this test" ;;
burner_then_fur)
  [ "$tree" = i686 ] || skip "a 64-bit process's address space holds any burner beside the test;" \
    "the i686 tree runs this test where the host runs 32-bit code natively"
  e2e_require_drawing "$tree" "the x86_64 tree skips this test too (a 64-bit process's address space holds any burner)," \
    "so it runs only where the host runs 32-bit code natively" ;;
*) e2e_require_drawing "$tree" ;;
esac
e2e_begin runs
cp "$program" "$work/kova_torvane.exe"
program_windows_path=$(windows_path "$work/kova_torvane.exe")

# The log's messages without their time prefix (a box's text may run over
# several lines, and only its first carries the prefix).
log_messages() { tr -d '\r' <"$work/log.txt" | sed -E 's#^[0-9]{4}/[0-9]{2}/[0-9]{2} @ [0-9]{2}:[0-9]{2}:[0-9]{2} >> ##'; }
drive() { run_driver 240 "$@"; }
# Line number of the first log line equal to $1 (0 when missing).
line_of() { log_messages | grep -nxF -m1 -- "$1" | cut -d: -f1 | grep . || echo 0; }
title="KOVA Torvane X 2.3.4"
# refused_size W H: the start of a test at W x H failed with its box and no
# test ran; the program ran on and wrote the size back at its exit.
refused_size() {
  local refused="(KOVA_GPU_Furry_Test) Unable to allocate the frame buffers for $1x$2. Test startup failed."
  local box stopped
  box=$(line_of "KOVA Torvane X ERROR: $refused")
  stopped=$(line_of "Stress test stopped.")
  [ "$box" -gt 0 ] || fail "no set-up failure naming $1x$2"
  [ "$stopped" -gt "$box" ] || fail "no stop line after the set-up failure"
  # NOTE: the driver prints a box's texts on the lines after its title.
  grep -aqF "$refused" "$work/driver.out" || fail "the driver met no box naming $1x$2"
  [ "$(log_messages | grep -cE 'Benchmark score|Artifacts scanning session over')" -eq 0 ] || fail "a result was reported"
  [ "$(log_messages | tail -n 1)" = "Exit from KOVA Torvane X." ] || fail "last line: $(log_messages | tail -n 1)"
  grep -q $'^\t\twidth="'"$1"$'"\r$' "$work/startup_options.xml" || fail "width not written back"
  grep -q $'^\t\theight="'"$2"$'"\r$' "$work/startup_options.xml" || fail "height not written back"
}
options() { printf '<kova_torvane><startup_options width="%s" height="%s"/></kova_torvane>\n' "$1" "$2" >"$work/startup_options.xml"; }
# scan_box_left_open FRAGMENT TEXT: "/scan" with a start the machine refuses
# with the box TEXT (FRAGMENT a part of it); the box is left unanswered for
# ten seconds, then answered, and the program closed. The box opened once,
# the start was refused and stopped once, and the program ended normally.
scan_box_left_open() {
  local error="#32770:KOVA Torvane ERROR" answered exited
  drive start "\"$program_windows_path\" /scan" timeout 120000 \
    wait "$title" 60000 wait "KOVA Torvane ERROR" 60000 sleep 10000 \
    count "$error" 1 box "KOVA Torvane ERROR" "$1" waitgone "KOVA Torvane ERROR" 20000 \
    waitenabled "$title" 1000 1 count "$error" 0 \
    close "$title" waitexit 60000
  [ "$(log_messages | grep -cxF "Start with scan enabled.")" -eq 1 ] || fail "no start line"
  [ "$(log_messages | grep -cxF "KOVA Torvane X ERROR: $2")" -eq 1 ] || fail "not one refusal line"
  [ "$(log_messages | grep -cxF "Stress test stopped.")" -eq 1 ] || fail "not one stop line"
  [ "$(log_messages | tail -n 1)" = "Exit from KOVA Torvane X." ] || fail "last line: $(log_messages | tail -n 1)"
  # The figure a user feels: from the answer (the first count) to the exit.
  answered=$(tr -d '\r' <"$work/driver.out" | grep -a -m1 '^count: ' | sed -n 's/.* after \([0-9]*\) ms$/\1/p')
  exited=$(tr -d '\r' <"$work/driver.out" | grep -a -m1 '^waitexit: ' | sed -n 's/.* after \([0-9]*\) ms$/\1/p')
  [ -n "$answered" ] && [ -n "$exited" ] && echo "exit $((exited - answered)) ms after the box was answered and the program closed"
}

# NOTE: the main dialog opens at its stored position, by default too, which
# gives it the version title.
case $scenario in
scan_time)
  box_title="KOVA Torvane Information"
  drive start "\"$program_windows_path\" /scan /max_scan_time=5" timeout 120000 \
    wait "KOVA Torvane X 2.3.4" 60000 titlegaps KOVA_Torvane_3D_Window "$box_title" 120000 \
    dismiss "$box_title" close "KOVA Torvane X 2.3.4" waitexit 60000
  start=$(line_of "Start with scan enabled.")
  box=$(line_of "KOVA Torvane X information: Artifacts scanning session over (duration: 5 sec).")
  stopped=$(line_of "Stress test stopped.")
  duration_line=$(log_messages | grep -nxE -m1 "Stress test duration: [0-9]{2}:[0-9]{2}:[0-9]{2}")
  duration_at=0 duration=0
  if [ -n "$duration_line" ]; then
    duration_at=${duration_line%%:*}
    IFS=: read -r h m sec <<<"${duration_line##* }"
    duration=$((10#$h * 3600 + 10#$m * 60 + 10#$sec))
  fi
  [ "$start" -gt 0 ] || fail "no start line"
  [ "$box" -gt "$start" ] || fail "no scan-time end after the start"
  [ "$stopped" -gt "$box" ] || fail "no stop line after the scan-time end"
  [ "$duration_at" -eq $((stopped + 1)) ] || fail "no test time right after the stop line"
  # NOTE: each frame starts with a reading of the clock, and the limit is
  # tested after the frame against that reading, which is also the test
  # time logged; so the logged time passes the limit by at most the frame
  # under way when the limit passed, the last frame but one. Under a loaded
  # llvmpipe one fur frame can take seconds, so no fixed figure bounds it.
  # The run itself does: the program retitles the 3D window at the end of a
  # frame once a second and opens the box after its last frame. The last
  # frame but one lies within the span before the change it made, or, when
  # it made none, within the span it shares with the last frame, and so
  # within one of the last three spans. The logged time is cut to whole
  # seconds, which only lowers it; 200 ms allow for the driver seeing a
  # change a poll late.
  spans=$(tr -d '\r' <"$work/driver.out" | grep -a -m1 '^titlegaps:' | sed -nE 's/^titlegaps:(( [0-9]+)+) ms until .*/\1/p')
  frame=$(tr ' ' '\n' <<<"$spans" | grep . | tail -n 3 | sort -n | tail -n 1)
  if [ -z "$frame" ]; then
    fail "no title spans in: $(grep -a '^titlegaps:' "$work/driver.out")"
  else
    limit_ms=$((5000 + frame + 200))
    [ "$duration" -ge 5 ] && [ $((duration * 1000)) -le "$limit_ms" ] ||
      fail "a test time of $duration s: not from the 5 s limit to $limit_ms ms (the limit, the longest of the last three spans, $frame ms, and 200 ms)"
    echo "test time $duration s, the frame under way at the limit within $frame ms (limit $limit_ms ms); spans (ms):$spans"
  fi
  log_messages | grep -qxF "No artifacts found." || fail "the box does not say no artifacts were found"
  [ "$(log_messages | grep -cxF 'Stress test stopped.')" -eq 1 ] || fail "the test was stopped more than once"
  ;;
stop_mid_frame)
  # The run goes on until its window is closed; the close arrives while a
  # frame is being drawn, and the window must be gone once that frame ends.
  # The frame time comes from this run: the program retitles the window at
  # the end of a frame once a second, so no frame takes longer than the time
  # between two title changes (the frame rate in the title is no measure: it
  # counts the frames of the last second, none while a frame takes longer).
  # The bound is two such frames and 1500 ms, which still fails a stop that
  # waits for further frames, the UI thread or the end of the run. The
  # measured times are printed for the record.
  drive start "\"$program_windows_path\" /scan /max_scan_time=0" timeout 120000 \
    wait "KOVA Torvane X 2.3.4" 60000 waittext "KOVA Torvane X 2.3.4" 1051 '!00:00:00' 120000 \
    titlegap KOVA_Torvane_3D_Window 120000 \
    sleep 300 closeclass KOVA_Torvane_3D_Window \
    close "KOVA Torvane X 2.3.4" waitexit 60000
  gap=$(grep -a -m1 '^titlegap:' "$work/driver.out" | sed -n 's/^titlegap: \([0-9]*\) ms before .*/\1/p')
  report=$(grep -a -m1 '^closeclass:' "$work/driver.out")
  ms=$(sed -n 's/.* hidden after \([0-9]*\) ms, .*/\1/p' <<<"$report")
  if [ -z "$gap" ] || [ -z "$ms" ]; then
    fail "no frame time or stop time in: $(grep -a '^titlegap:\|^closeclass:' "$work/driver.out")"
  else
    limit=$(( 2 * gap + 1500 ))
    [ "$ms" -le "$limit" ] || fail "stop took $ms ms, more than two frames of at most $gap ms and 1500 ms ($limit ms)"
    echo "stop after $ms ms, frames of at most $gap ms (limit $limit ms): $report"
  fi
  [ "$(line_of "Stress test stopped.")" -gt 0 ] || fail "no stop line"
  log_messages | grep -qE "^Stress test duration: 00:[0-9]{2}:[0-9]{2}$" || fail "duration not logged"
  ;;
buffers_refused)
  # A window size whose frame buffers the process cannot have (on a 32-bit
  # build its byte count does not even fit a size_t): the test's set-up fails
  # with its box, no test runs, the start controls come back, and the program
  # ends normally, writing the size back as it was.
  printf '<kova_torvane><startup_options width="99999999" height="600"/></kova_torvane>\n' >"$work/startup_options.xml"
  refused="(KOVA_GPU_Furry_Test) Unable to allocate the frame buffers for 99999999x600. Test startup failed."
  drive start "\"$program_windows_path\" /scan" timeout 120000 \
    wait "KOVA Torvane X 2.3.4" 60000 box "KOVA Torvane ERROR" "$refused" \
    waitgone "KOVA Torvane" 60000 waitenabled "KOVA Torvane X 2.3.4" 1000 1 \
    waitenabled "KOVA Torvane X 2.3.4" 1018 1 \
    close "KOVA Torvane X 2.3.4" waitexit 60000
  start=$(line_of "Start with scan enabled.")
  box=$(line_of "KOVA Torvane X ERROR: $refused")
  stopped=$(line_of "Stress test stopped.")
  [ "$start" -gt 0 ] || fail "no start line"
  [ "$box" -gt "$start" ] || fail "no set-up failure after the start"
  [ "$stopped" -gt "$box" ] || fail "no stop line after the set-up failure"
  [ "$(log_messages | grep -cF 'Artifacts scanning session over')" -eq 0 ] || fail "a scanning session was reported"
  [ "$(log_messages | tail -n 1)" = "Exit from KOVA Torvane X." ] || fail "last line: $(log_messages | tail -n 1)"
  options=$work/startup_options.xml
  grep -q $'^\t\twidth="99999999"\r$' "$options" || fail "width not written back"
  grep -q $'^\t\theight="600"\r$' "$options" || fail "height not written back"
  ;;
viewport_scan)
  # A side far past the GL's largest viewport, whose buffers the process can
  # have: refused before the window is made (the driver used to end the
  # process on it), and the program runs on. The box stays open a while:
  # the "/scan" start, whose timer its modal loop runs, starts only once.
  options 1 99999999
  scan_box_left_open "for 1x99999999." \
    "(KOVA_GPU_Furry_Test) Unable to allocate the frame buffers for 1x99999999. Test startup failed."
  refused_size 1 99999999
  ;;
fullscreen_scan)
  # A fullscreen mode the display cannot be switched to (Wine's mode list
  # has no 1234 x 777), with "/scan" and the box left open a while.
  printf '<kova_torvane><startup_options fullscreen="1" width="1234" height="777"/></kova_torvane>\n' \
    >"$work/startup_options.xml"
  scan_box_left_open "Switch to 1234x777" "Switch to 1234x777 fullscreen mode failed."
  ;;
viewport_settings)
  # The same kind of size typed into the settings dialog's Custom edits.
  options 512 512
  settings="#32770:KOVA Torvane settings"
  drive start "\"$program_windows_path\"" timeout 120000 \
    wait "$title" 60000 waitenabled "$title" 1066 1 click "$title" 1066 \
    wait "KOVA Torvane settings" 20000 select "$settings" 1047 "Custom" \
    waitenabled "$settings" 1073 1 settext "$settings" 1073 99999999 settext "$settings" 1074 1 \
    click "$settings" 1 waitgone "KOVA Torvane settings" 20000 \
    click "$title" 1000 box "KOVA Torvane ERROR" "for 99999999x1." \
    waitenabled "$title" 1000 1 waitenabled "$title" 1018 1 \
    close "$title" waitexit 60000
  refused_size 99999999 1
  ;;
benchmark_huge)
  # A Furry KOVA benchmark at 16384 x 16384, within the viewport: the 32-bit
  # build cannot have its buffers, and used to score frames never drawn.
  options 16384 16384
  drive start "\"$program_windows_path\"" timeout 120000 \
    wait "$title" 60000 waitenabled "$title" 1018 1 click "$title" 1018 \
    box "KOVA Torvane ERROR" "for 16384x16384." \
    waitenabled "$title" 1018 1 close "$title" waitexit 60000
  [ "$(line_of "Starting benchmark (duration: 60000ms)...")" -gt 0 ] || fail "no benchmark start"
  # Refused before its window is made, for the address space it needs: the
  # driver would otherwise take the window's buffers from that same space.
  log_messages | grep -qE "^Test window 16384x16384: the test needs [0-9]+ MB of address space, [0-9]+ MB are left\.$" ||
    fail "not refused before the window was made"
  refused_size 16384 16384
  ;;
burner_then_fur)
  # The 32-bit build with the burner's 63 workers (what a 64-thread machine
  # is offered): the burner keeps room for the test, so a Furry KOVA stress
  # test started beside it either runs to its 5 s limit or is refused with
  # its box, never dies in the driver, and the program ends normally.
  # Closing the burner's dialog keeps the count the burner runs.
  printf '<kova_torvane><startup_options width="512" height="512" enable_stress_test_max_duration="1" stress_test_max_duration_value_sec="5"/></kova_torvane>\n' \
    >"$work/startup_options.xml"
  burner_title="KOVA Torvane X - CPU burner 0.1.0"
  burner="#32770:$burner_title"
  drive start "\"$program_windows_path\"" timeout 120000 \
    wait "$title" 60000 select "$title" 1097 "CPU burner" click "$title" 1000 \
    wait "$burner_title" 20000 settext "$burner" 1066 63 click "$burner" 1086 \
    waittext "$burner" 1087 "=Status: [ running ]" 20000 close "$burner_title" \
    select "$title" 1097 "Furry KOVA" click "$title" 1000 waitenabled "$title" 1000 0 \
    answerboxes "$title" 1000 "KOVA Torvane ERROR" 180000 \
    close "$title" waitexit 120000
  [ "$(line_of "Starting stress test...")" -gt 0 ] || fail "no stress test start"
  ran=$(line_of "Stress test stopped - Max duration reached: 5 sec.")
  refused=$(log_messages | grep -c "^KOVA Torvane X ERROR: .*Test startup failed\.$")
  if [ "$ran" -gt 0 ]; then
    [ "$refused" -eq 0 ] && grep -aq "^answerboxes: 0 answered" "$work/driver.out" ||
      fail "the test ran and a box was met"
  else
    [ "$refused" -eq 1 ] || fail "the test neither ran to its limit nor was refused with one box"
    grep -aq "^answerboxes: 1 answered" "$work/driver.out" || fail "the refusal's box was not met"
  fi
  [ "$(log_messages | grep -c "fit in the memory available$")" -eq 1 ] &&
    log_messages | grep -qE "^CPU burner - 63 threads asked, [0-9]+ fit in the memory available$" ||
    fail "not one cap of the 63 workers asked (the dialog's close must keep the count that runs)"
  [ "$(log_messages | tail -n 1)" = "Exit from KOVA Torvane X." ] || fail "last line: $(log_messages | tail -n 1)"
  ;;
*)
  echo "unknown scenario $scenario" >&2
  exit 2
  ;;
esac

[ $failures -eq 0 ] && echo "e2e $scenario: ok"
[ $failures -eq 0 ]
