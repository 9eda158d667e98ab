#!/usr/bin/env bash
# KOVA Torvane X under Wine with the simulated AMD Display Library playing an
# OverDrive 6 board: start-up finds and logs the AMD GPU, the monitoring
# thread starts, and the program closes cleanly.
#   amd_e2e.sh <tree> <kova_torvane.exe> <kova_windriver.exe> <atiadlxx.dll> <scenario.json>
# <tree> is the build tree, i686 or x86_64; builds of both bitnesses load
# the library as atiadlxx.dll first.
set -uo pipefail
export LC_ALL=C
. "$(dirname "$0")/../e2e_common.sh"
tree=$1 program=$2 driver=$3 adl=$4 scenario=$5
e2e_begin amd
cp "$program" "$work/kova_torvane.exe"
cp "$adl" "$work/atiadlxx.dll"
export KOVA_SIM_ADL_SCENARIO=$scenario

run_driver 150 start "\"$(windows_path "$work/kova_torvane.exe")\"" \
  wait "KOVA Torvane X 2.3.4" 60000 sleep 1500 close "KOVA Torvane X 2.3.4" waitexit 30000

log_messages() { tr -d '\r' <"$work/log.txt" | cut -c26-; }
expect() { log_messages | grep -qxF -- "$1" || fail "no log line \"$1\""; }
expect "Found 1 GPUs."
expect "- GPU 1:  AMD Radeon HD 7970"
expect "  - Bus ID: 2"
expect "GPU monitoring thread started up ok."
expect "Exit from KOVA Torvane X."
log_messages | grep -qE '^  - GPU temperature: 58\.000' || fail "no GPU temperature of 58 degrees"

[ $failures -eq 0 ] && echo "e2e amd: ok"
[ $failures -eq 0 ]
