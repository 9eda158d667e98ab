#!/usr/bin/env bash
# host.exe lists the machine's OpenCL platforms and devices through both
# OpenCL plug-ins: on the simulated runtime, on the runtime Wine gives
# (PoCL, when it has a platform) and with no runtime at all; the demo-objects
# plug-in also draws its fur and computes a Julia4D frame in the host.
#   opencl_plugins_e2e.sh <host.exe> <vexa_3d_x64.dll> <OpenCL plug-in>
#                         <demo-objects plug-in> <simulated OpenCL.dll>
#                         <torvane_data_x64.dll>
set -uo pipefail
. "$(dirname "$0")/../e2e_common.sh"
host=$1 engine=$2 info_plugin=$3 demo_plugin=$4 sim_runtime=$5 data_library=$6
e2e_begin opencl_plugins
e2e_require_drawing x86_64
info=$(basename "$info_plugin") demo=$(basename "$demo_plugin")
mkdir "$work/sim" "$work/real"
cp "$host" "$engine" "$info_plugin" "$demo_plugin" "$data_library" "$work/real/"
cp "$host" "$engine" "$info_plugin" "$demo_plugin" "$data_library" "$sim_runtime" "$work/sim/"

# expect_demo_frames NAME JULIA: the fur drawn, and the Julia4D line JULIA.
expect_demo_frames() {
  grep -qxF '[INFO] host: fur frame drawn' "$work/$1.txt" || fail "$1: the fur was not drawn"
  grep -qxF "[INFO] host: Julia4D $2" "$work/$1.txt" || fail "$1: no 'Julia4D $2' line"
}

# host_run FOLDER PLUGIN NAME OVERRIDES: host.exe for one frame; the log in
# $work/NAME.txt, the exit code in $status.
host_run() {
  (cd "$work/$1" && KOVA_WINEDLLOVERRIDES="$4" "$winerun" --timeout 120 ./host.exe --frames 1 \
    --size 64x64 "$2" >"$work/$3.raw" 2>&1)
  status=$?
  tr -d '\r' <"$work/$3.raw" >"$work/$3.txt"
}

# --- the simulated runtime: two GPUs and a CPU -------------------------------
export KOVA_SIM_OPENCL_SCENARIO='{"platforms": [{"name": "KOVA Sim Platform",
  "vendor": "NVIDIA Corporation", "version": "OpenCL 1.2", "devices": [
  {"name": "Sim GPU A", "type": 4, "compute_units": 16, "max_clock": 1215,
   "global_mem_size": 6442450944, "extensions": "cl_khr_fp64 ab cl_khr_icd"},
  {"name": "Sim GPU B", "type": 5, "compute_units": 8, "max_clock": 1006,
   "global_mem_size": 2147483648},
  {"name": "Sim CPU", "type": 2, "compute_units": 4, "max_clock": 3000,
   "global_mem_size": 8589934592, "extensions": "cl_khr_icd "}]}]}'
sim_overrides="opencl=n;mscoree,mshtml="

host_run sim "$info" sim_info "$sim_overrides"
[ "$status" -eq 0 ] || fail "host.exe with the OpenCL plug-in on the simulated runtime exited with $status"
expected="[INFO] host: OpenCL platform 0: KOVA Sim Platform (NVIDIA Corporation, OpenCL 1.2), 3 device(s)
[INFO] host: - device 0: Sim GPU A
[INFO] host:   type 1, 16 unit(s) @ 1215 MHz, 6442450944 bytes, 2 extension(s)
[INFO] host: - device 1: Sim GPU B
[INFO] host:   type 1, 8 unit(s) @ 1006 MHz, 2147483648 bytes, 0 extension(s)
[INFO] host: - device 2: Sim CPU
[INFO] host:   type 2, 4 unit(s) @ 3000 MHz, 8589934592 bytes, 1 extension(s)"
got=$(grep -E '^\[INFO\] host: (OpenCL platform|- device|  type)' "$work/sim_info.txt")
[ "$got" = "$expected" ] || fail "OpenCL plug-in listing on the simulated runtime: $got"
grep -qxF '[INFO] - Device 2 - name: Sim CPU - Compute units: 4 @ 3000MHz' "$work/sim_info.txt" ||
  fail "no device line of the plug-in's own"

host_run sim "$demo" sim_demo "$sim_overrides"
[ "$status" -eq 0 ] || fail "host.exe with the demo-objects plug-in on the simulated runtime exited with $status"
expected="[INFO] host: DemoLib OpenCL platform 0: KOVA Sim Platform, 3 device(s): 2 GPU, 1 CPU
[INFO] host: - DemoLib device 0: Sim GPU A, type 2, 16 unit(s) @ 1215 MHz
[INFO] host: - DemoLib device 1: Sim GPU B, type 2, 8 unit(s) @ 1006 MHz
[INFO] host: - DemoLib device 2: Sim CPU, type 1, 4 unit(s) @ 3000 MHz"
got=$(grep -E '^\[INFO\] host: (- )?DemoLib' "$work/sim_demo.txt")
[ "$got" = "$expected" ] || fail "DemoLib listing on the simulated runtime: $got"
id=$(sed -n 's/.*plugin DemoLib (id=\([0-9]*\)) - initialize().*/\1/p' "$work/sim_demo.txt")
expected="[DEBUG] plugin DemoLib (id=$id) - initialize()
[DEBUG] plugin DemoLib (id=$id) - start()
[DEBUG] plugin DemoLib (id=$id) - stop()
[DEBUG] plugin DemoLib (id=$id) - terminate()"
got=$(grep -F 'plugin DemoLib (id=' "$work/sim_demo.txt")
[ -n "$id" ] && [ "$got" = "$expected" ] || fail "DemoLib life-cycle lines: $got"
expect_demo_frames sim_demo "frame computed"
unset KOVA_SIM_OPENCL_SCENARIO

# --- no runtime ----------------------------------------------------------------
none_overrides="opencl=;mscoree,mshtml="
host_run real "$info" none_info "$none_overrides"
[ "$status" -eq 1 ] || fail "the OpenCL plug-in without a runtime: host.exe exited with $status"
grep -qxF '[ERROR] OpenCL compute layer plugin - unable to load OpenCL.dll.' "$work/none_info.txt" ||
  fail "no load error line of the OpenCL plug-in"
grep -qE '^\[ERROR\] plugin OpenCL \(id=[0-9]+\) - initialize\(\) failed\.$' "$work/none_info.txt" ||
  fail "no initialize-failed line"
host_run real "$demo" none_demo "$none_overrides"
[ "$status" -eq 0 ] || fail "the demo-objects plug-in without a runtime: host.exe exited with $status"
grep -qxF '[ERROR] OpenCL init - unable to load OpenCL.dll.' "$work/none_demo.txt" ||
  fail "no load error line of DemoLib"
grep -qxF '[INFO] host: DemoLib lists no OpenCL platform' "$work/none_demo.txt" || fail "DemoLib listed a platform"
expect_demo_frames none_demo "not ready"

# --- the machine's runtime: both plug-ins list the same devices ---------------
host_run real "$info" real_info "mscoree,mshtml="
real_status=$status
host_run real "$demo" real_demo "mscoree,mshtml="
if [ "$real_status" -ne 0 ] || ! grep -q '^\[INFO\] host: OpenCL platform ' "$work/real_info.txt"; then
  echo "note: no OpenCL platform on this machine; the machine's runtime was not compared"
else
  info_devices=$(sed -n 's/^\[INFO\] host: - device \([0-9]*\): \(.*\)$/\1 \2/p' "$work/real_info.txt")
  demo_devices=$(sed -n 's/^\[INFO\] host: - DemoLib device \([0-9]*\): \(.*\), type .*$/\1 \2/p' "$work/real_demo.txt")
  [ -n "$info_devices" ] || fail "the OpenCL plug-in listed no device of the machine"
  [ "$info_devices" = "$demo_devices" ] ||
    fail "the two plug-ins list different devices: '$info_devices' and '$demo_devices'"
  expect_demo_frames real_demo "frame computed"
fi

if [ "$failures" -ne 0 ]; then
  for f in "$work"/*.txt; do echo "--- $(basename "$f")" >&2; cat "$f" >&2; done
  exit 1
fi
echo "both OpenCL plug-ins listed: $(grep -c '^\[INFO\] host: - device' "$work/real_info.txt") device(s) of this machine"
