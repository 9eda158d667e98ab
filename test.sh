#!/usr/bin/env bash
# Runs every test of the three build trees (native generators, i686 and
# x86_64 Windows builds) under one Wine session (Xvfb + WINEPREFIX +
# wineserver), and says for each tree how it ran. Extra arguments go to
# ctest (for example -R REGEX).
#   KOVA_WINE_EMULATE32=1   run the 32-bit tree through qemu-user emulation
#                           even where the host runs 32-bit code
#   KOVA_TEST_JOBS          tests run at once (default: the core count)
set -uo pipefail
root=$(cd "$(dirname "$0")" && pwd)
out=${KOVA_BUILD_DIR:-$root/build}
jobs=${KOVA_TEST_JOBS:-$(nproc)}
. "$root/tools/wine-host.sh"

session_env=$("$root/tools/wine-session" start) || exit 1
eval "$session_env"
trap '"$root/tools/wine-session" stop "$KOVA_WINE_SESSION"' EXIT

# NOTE: llvmpipe starts one thread per core in every process; with several
# tests at once that oversubscribes the machine many times over.
threads=$(( $(nproc) / jobs ))
[ "$threads" -ge 2 ] || threads=2
export LP_NUM_THREADS=${LP_NUM_THREADS:-$threads}

# How a tree runs on this host: one line, and the time-limit scale.
describe_tree() { # tree
  case $1 in
    native) echo "native Linux programs" ;;
    x86_64) echo "64-bit Windows programs under Wine's 64-bit loader" \
      "(the two runs about the 32-bit address space, e2e_runs_benchmark_huge and e2e_runs_burner_then_fur, are skipped)" ;;
    i686)
      case $KOVA_WINE_32BIT in
        native) echo "32-bit Windows programs under Wine's 32-bit loader, natively" ;;
        emulated) echo "32-bit Windows programs under Wine through qemu-user emulation" \
          "(time limits x$(kova_emulation_scale); runs that draw frames are skipped: the x86_64 tree runs them," \
          "all but e2e_runs_burner_then_fur, which no tree runs on this host)" ;;
        none) echo "not run: this host runs no 32-bit code and qemu-user-static is missing (scripts/setup.sh installs it)" ;;
      esac ;;
  esac
}

status=0
for tree in native i686 x86_64; do
  [ -f "$out/$tree/CTestTestfile.cmake" ] || continue
  echo "=== tests: $tree: $(describe_tree "$tree")"
  if [ "$tree" = i686 ] && [ "$KOVA_WINE_32BIT" = none ]; then status=1; continue; fi
  scale=1
  [ "$tree" = i686 ] && scale=$(kova_emulation_scale)
  # The tree's test time limits follow the scale; only test properties
  # change, nothing is rebuilt.
  if ! grep -qx "KOVA_TEST_TIME_SCALE:STRING=$scale" "$out/$tree/CMakeCache.txt" 2>/dev/null && [ "$tree" != native ]; then
    cmake -DKOVA_TEST_TIME_SCALE="$scale" "$out/$tree" >/dev/null || status=1
  fi
  start=$SECONDS
  ctest --test-dir "$out/$tree" -j "$jobs" --output-on-failure "$@" || status=1
  echo "=== tests: $tree took $((SECONDS - start)) s"
done
exit $status
