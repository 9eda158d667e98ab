#!/usr/bin/env bash
# host.exe with the GPU monitor plug-in: the overlay with live values, first
# from the simulated NVIDIA driver, then from an overclocking tool's block
# published by another process of the same Wine session.
#   gpu_monitor_overlay_e2e.sh <host.exe> <vexa_3d_x64.dll> <GPU monitor plug-in> <nvapi64.dll>
#                      <hw_monitor_publisher.exe> <scenario.json>
set -uo pipefail
. "$(dirname "$0")/../e2e_common.sh"
host=$1 engine=$2 plugin=$3 nvapi=$4 publisher=$5 scenario=$6
e2e_begin gpu_monitor_overlay
e2e_require_drawing x86_64
cp "$host" "$engine" "$plugin" "$nvapi" "$publisher" "$work/"
cp "$scenario" "$work/scenario.json"
cd "$work"
plugin_name=$(basename "$plugin")
export KOVA_NVAPI_SCENARIO=$(windows_path "$work/scenario.json")

run_host() {
  "$winerun" --timeout 120 ./host.exe --frames 5 --size 480x240 "$plugin_name" >"$1.raw" 2>&1
  local status=$?
  tr -d '\r' <"$1.raw" >"$1"
  [ "$status" -eq 0 ] || fail "host.exe exited with $status ($1)"
}

# The drivers' GPUs, their values on the overlay.
run_host drivers.txt
# (Wine's own display adapter is listed after the two simulated GPUs.)
grep -q '^\[INFO\] host: GPU monitor: [23] GPU(s)$' drivers.txt || fail "driver GPU count"
grep -qxF '[INFO] host: - GPU0: GeForce GTX 980' drivers.txt || fail "driver GPU name"
grep -qxF '[INFO] host: GPU1: core 81 degC, usage 99 %, core clock 772 MHz' drivers.txt || fail "no live driver values"
grep -q 'hardware-monitor block' drivers.txt && fail "connected without a tool"

# A tool publishes its block: the monitor reads it instead of the drivers.
rm -f ready.txt quit.txt
"$winerun" --timeout 120 ./hw_monitor_publisher.exe kovatune valid 3 file:ready.txt file:quit.txt 60000 \
  >publisher.txt 2>&1 &
publisher_pid=$!
for _ in $(seq 1 300); do
  [ -s ready.txt ] && break
  sleep 0.1
done
[ -s ready.txt ] || fail "the publisher never published"
run_host block.txt
touch quit.txt
for _ in $(seq 1 100); do
  [ -e quit.txt ] || break
  sleep 0.1
done
touch quit.txt
wait "$publisher_pid" || fail "publisher failed: $(cat publisher.txt)"

grep -qxF "[INFO] host: GPU monitor reads Kovatune's hardware-monitor block" block.txt || fail "not connected"
grep -qxF '[INFO] host: GPU monitor: 3 GPU(s)' block.txt || fail "block GPU count"
grep -qxF '[INFO] host: - GPU2: Sim GPU 2' block.txt || fail "block GPU name"
grep -qxF '[INFO] host: GPU2: core 62 degC, usage 52 %, core clock 1502 MHz' block.txt ||
  fail "block values"
grep -q 'Initializing GPUs list from Thrustline data\.$' block.txt || fail "no list line"

[ "$failures" -eq 0 ] || { cat drivers.txt block.txt >&2; exit 1; }
echo "host.exe showed the GPU monitor overlay from the drivers and from a published block"
