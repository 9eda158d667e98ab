#!/usr/bin/env bash
# tools/winerun's verdict when Wine kills a program's Unix side after the
# program ended (its exit handlers took over half a second): a Google Test
# program that passed its tests passes, the test host gets the exit code its
# last line states, and nothing else passes.
#   winerun_verdict.sh <winerun_fixture.exe>
set -uo pipefail
fixture=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kova-winerun-verdict.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A native library whose destructor makes every Unix exit take 2 s.
printf '#include <unistd.h>\n__attribute__((destructor)) static void slow_exit(void) { sleep(2); }\n' >"$work/slow_exit.c"
cc -shared -fPIC -o "$work/slow_exit.so" "$work/slow_exit.c" || { echo "FAIL: cannot build the slow-exit library"; exit 1; }

# case_run NAME EXPECTED_RC NOTE(passed|code|no) TIMEOUT [ENV...] -- PROGRAM_ARGS...
case_run() {
  local name=$1 expected=$2 note=$3 limit=$4 rc
  shift 4
  local env=()
  while [ "$1" != -- ]; do env+=("$1"); shift; done
  shift
  env "${env[@]}" "$root/tools/winerun" --timeout "$limit" "$fixture" "$@" >"$work/$name.out" 2>&1
  rc=$?
  if [ "$expected" = nonzero ]; then
    [ "$rc" -ne 0 ] || fail "$name: exit code 0"
  else
    [ "$rc" -eq "$expected" ] || fail "$name: exit code $rc, not $expected"
  fi
  local said=no
  grep -q "passed its tests; Wine then ended its Unix process" "$work/$name.out" && said=passed
  grep -q "ended with exit code [0-9]*; Wine then ended its Unix process" "$work/$name.out" && said=code
  [ "$said" = "$note" ] || fail "$name: the line on the kill says '$said', not '$note'"
  echo "$name: exit code $rc"
  [ "$failures" -eq 0 ] || tr -d '\r' <"$work/$name.out"
}

slow="LD_PRELOAD=$work/slow_exit.so"
case_run passed_slow_exit 0 passed 60 "$slow" -- --gtest_filter=Fixture.Passes
case_run failed_slow_exit nonzero no 60 "$slow" -- --gtest_filter=Fixture.Fails
case_run passed 0 no 60 -- --gtest_filter=Fixture.Passes
case_run failed 1 no 60 -- --gtest_filter=Fixture.Fails
# Passed, then hung on the Windows side until the time limit: the limit
# holds, whatever the summary says.
case_run passed_then_hung nonzero no 5 KOVA_FIXTURE_HANG_AT_EXIT=1 -- --gtest_filter=Fixture.Passes
# The test host's last line states its exit code.
case_run host_failed_slow_exit 3 code 60 "$slow" KOVA_FIXTURE_HOST_EXIT=3 --
case_run host_passed_slow_exit 0 code 60 "$slow" KOVA_FIXTURE_HOST_EXIT=0 --
case_run host_failed 3 no 60 KOVA_FIXTURE_HOST_EXIT=3 --
[ "$failures" -eq 0 ] || exit 1
echo "winerun's verdicts hold"
