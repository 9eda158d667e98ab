#!/usr/bin/env bash
# The test host with the GPU monitor plug-in and the simulated NVIDIA driver:
# the host reads the simulated GPUs' records in place and sees them refresh.
#   gpu_monitor_e2e.sh <host.exe> <vexa_3d_x64.dll> <plug-in> <nvapi64.dll> <scenario.json>
set -uo pipefail
. "$(dirname "$0")/../e2e_common.sh"
host=$1 engine=$2 plugin=$3 driver=$4 scenario=$5
e2e_begin gpu_monitor
e2e_require_drawing x86_64
cp "$host" "$engine" "$plugin" "$driver" "$work/"
cp "$scenario" "$work/scenario.json"
cd "$work"
plugin_name=$(basename "$plugin")
export KOVA_NVAPI_SCENARIO=$(windows_path "$work/scenario.json")

"$winerun" --timeout 120 ./host.exe --frames 31 --size 160x120 "$plugin_name" >out.txt 2>&1
status=$?
tr -d '\r' <out.txt >run.txt
[ "$status" -eq 0 ] || fail "host.exe exited with $status"
grep -q '^\[INFO\] host: plug-in GpuMonitor (id=[0-9]*, type 12) 0.1.0' run.txt || fail "no identity line"
grep -q '^\[INFO\] \[GpuMonitor\] Num GPUs found: [2-9]' run.txt || fail "no GPU count line"
grep -q '^\[INFO\] host: GPU monitor lists [0-9]* GPU(s) on Windows .*64-bit' run.txt || fail "no list line"
grep -qE '^\[INFO\] host: - GPU 0: GeForce GTX 980 \(0x10DE-0x13C0, GM204\), R344.52, [0-9]+ degC, core 1215 MHz, active 1$' run.txt ||
  fail "GPU 0 record not seen in place"
grep -qxF '[INFO] host: - GPU 1: GeForce GTX 580 (0x10DE-0x1080, GF110), R344.52, 81 degC, core 772 MHz, active 1' run.txt ||
  fail "GPU 1 record not seen in place"
[ "$(grep -c '^\[INFO\] host: GPU 1 updated: 81 degC (highest 81), usage 99%$' run.txt)" -eq 2 ] ||
  fail "GPU 1 not refreshed twice"

# Without the driver the plug-in still loads and lists no NVIDIA GPU.
rm -f nvapi64.dll
"$winerun" --timeout 120 ./host.exe --frames 1 --size 64x64 "$plugin_name" >none.txt 2>&1 ||
  fail "host.exe without the NVIDIA driver failed"
tr -d '\r' <none.txt >none_run.txt
grep -q 'host: - GPU [0-9]*: .*(0x10DE-' none_run.txt && fail "an NVIDIA GPU without the driver"

[ "$failures" -eq 0 ] || { cat run.txt >&2; exit 1; }
echo "host.exe read the GPU monitor's records: $(grep -c 'host: - GPU' run.txt) GPU(s)"
