# Shared frame of the end-to-end Wine runs; sourced, not run.
#   . "$(dirname "$0")/../e2e_common.sh"; e2e_begin NAME
# Gives: $root, $winerun, $work (a scratch folder removed at exit), fail()
# and $failures, windows_path(), run_driver() and e2e_running_programs().
# No program started from $work outlives the run. Joins the Wine session of
# test.sh, or makes one of its own.
# On a failed run every log.txt under $work is printed before it goes.

e2e_begin() {
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  winerun=$root/tools/winerun
  failures=0
  _e2e_own_session=
  if [ -z "${KOVA_WINE_SESSION:-}" ] || [ ! -d "${KOVA_WINE_SESSION}" ]; then
    session_env=$("$root/tools/wine-session" start) || exit 1
    eval "$session_env"
    _e2e_own_session=$KOVA_WINE_SESSION
  fi
  work=$(mktemp -d "${TMPDIR:-/tmp}/kova-$1-e2e.XXXXXX")
  trap _e2e_cleanup EXIT
}

# e2e_require_drawing TREE [ELSEWHERE...]: a run that needs the program to
# draw frames. Under qemu-user emulation of 32-bit code llvmpipe takes
# minutes for a frame of these runs' sizes (the scene tests' small fixed
# frames still draw), so such runs are skipped for the i686 tree there (ctest's
# skip code); ELSEWHERE says where the run is made instead (by default the
# x86_64 tree, with the 64-bit build).
e2e_require_drawing() {
  local tree=$1
  shift
  if [ "$tree" = i686 ] && [ "${KOVA_WINE_32BIT:-}" = emulated ]; then
    echo "SKIPPED: under qemu-user emulation the 32-bit build takes minutes for a frame of this run's size; ${*:-the x86_64 tree runs this test}"
    exit 77
  fi
}

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# e2e_nvapi_dll TREE: the file name under which that tree's build loads the
# NVIDIA driver.
e2e_nvapi_dll() {
  case $1 in
  i686) echo nvapi.dll ;;
  x86_64) echo nvapi64.dll ;;
  *) echo "e2e: unknown tree '$1'" >&2; exit 2 ;;
  esac
}

# e2e_hang_nvapi_call SCENARIO OPERATION VALUE REPORT: the simulated NVIDIA
# driver's scenario file SCENARIO gets a call that never returns once VALUE
# (a scenario value, such as a sequence) reads non-zero, and writes what
# happens meanwhile to the file REPORT.
e2e_hang_nvapi_call() {
  python3 - "$1" "$2" "$3" "$(windows_path "$4")" <<'PY'
import json, sys
path, operation, value, report = sys.argv[1:]
scenario = json.load(open(path))
scenario.setdefault("hang", {})[operation] = json.loads(value)
scenario["report"] = report
json.dump(scenario, open(path, "w"))
PY
}

# e2e_check_hang_report REPORT OPERATION: the call hung, and the driver was
# not freed nor unloaded under it.
e2e_check_hang_report() {
  [ -f "$1" ] || { fail "no call hung (no report)"; return; }
  grep -qxF "hung $2" "$1" || fail "no hung $2 in: $(cat "$1")"
  ! grep -q "while a call hangs" "$1" || fail "the driver was released under the hung call: $(cat "$1")"
}

# The Windows form of a path under Wine's Z: drive.
windows_path() { echo "Z:$(tr / '\\' <<<"$1")"; }

# run_driver SECONDS COMMANDS...: the window driver ($driver) with a time
# limit; its output is kept in driver.out and shown when it fails.
run_driver() {
  local limit=$1
  shift
  "$winerun" --timeout "$limit" "$driver" "$@" >>"$work/driver.out" 2>&1 || {
    cat "$work/driver.out" >&2; fail "window driver: $*"; }
}

# e2e_running_programs: "pid path" of every program of this run still
# going: every program of a run is started from $work.
e2e_running_programs() {
  local f program windows_work
  windows_work="$(windows_path "$work")\\"
  for f in /proc/[0-9]*/cmdline; do
    program=$(_e2e_program_of "$f")
    [[ $program == "$windows_work"* || $program == "$work/"* ]] || continue
    f=${f#/proc/}
    echo "${f%/cmdline} ${program%% *}"
  done
}

# The program a process runs, from its command line: Wine gives a program
# the path it was started by (the Windows form when another Windows program
# started it); under qemu-user the emulator and Wine's loader come first.
_e2e_program_of() { # /proc/PID/cmdline
  local arg
  while arg=; IFS= read -r -d '' arg || [ -n "$arg" ]; do
    case ${arg##*/} in
      qemu-*|wine|wine64|wine-preloader|wine64-preloader) ;;
      *) echo "$arg"; return ;;
    esac
  done 2>/dev/null <"$1"
}

# The window driver ends the program it started, but a run cut short by
# its time limit may leave both: nothing of the run outlives it.
_e2e_end_programs() {
  local pid path
  while read -r pid path; do
    kill -KILL "$pid" 2>/dev/null && echo "e2e: ended $path (process $pid), still running at the end" >&2
  done < <(e2e_running_programs)
}

_e2e_cleanup() {
  _e2e_end_programs
  if [ "$failures" -gt 0 ]; then
    local log
    while IFS= read -r log; do
      echo "--- $log" >&2
      tr -d '\r' <"$log" >&2
    done < <(find "$work" -name log.txt 2>/dev/null)
  fi
  rm -rf "$work"
  [ -z "$_e2e_own_session" ] || "$root/tools/wine-session" stop "$_e2e_own_session"
}
