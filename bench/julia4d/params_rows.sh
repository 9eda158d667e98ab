#!/usr/bin/env bash
# Runs each row of julia4d_params_bench in a process of its own with a time
# limit, so a frame that never returns is reported and the next row runs.
#   bench/julia4d/params_rows.sh [build/x86_64] [seconds per row, 60]
# Run it inside a tools/wine-session: without one every row boots its own.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tree=${1:-$root/build/x86_64}
limit=${2:-60}
bench=$tree/bench/julia4d/julia4d_params_bench.exe
printf "%3s %-15s %-36s %10s\n" row state "(shadow, grid, fast, iter, eps, show)" "frame ms"
row=0
while :; do
  out=$(KOVA_WINEDLLOVERRIDES=opencl=b "$root/tools/winerun" --timeout "$limit" "$bench" "$row" </dev/null 2>&1)
  status=$?
  case $out in *"rows are"*) break ;; esac
  if [ $status -ne 0 ]; then
    echo "$row: no frame within $limit s (status $status)"
  else
    echo "$out" | grep -E '^ *[0-9]+ '
  fi
  row=$((row + 1))
done
