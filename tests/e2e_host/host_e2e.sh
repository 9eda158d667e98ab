#!/usr/bin/env bash
# host.exe as a person runs it: host.exe [--frames N] [--size WxH] plugin.dll
#   host_e2e.sh <host.exe> <vexa_3d_x64.dll> <minimal plug-in> <OpenCL plug-in>
set -uo pipefail
. "$(dirname "$0")/../e2e_common.sh"
host=$1 engine=$2 plugin=$3 opencl_plugin=$4
e2e_begin host
e2e_require_drawing x86_64
cp "$host" "$engine" "$plugin" "$opencl_plugin" "$work/"
cd "$work"
plugin_name=$(basename "$plugin")

"$winerun" --timeout 120 ./host.exe --frames 3 --size 160x120 "$plugin_name" >out.txt 2>&1
status=$?
tr -d '\r' <out.txt >run.txt
[ "$status" -eq 0 ] || fail "host.exe exited with $status"

# The life cycle in order, each step once, then the object freed once.
id=$(sed -n 's/.*loaded plug-in Minimal (id=\([0-9]*\)).*/\1/p' run.txt)
[ -n "$id" ] || fail "no load line"
expected="[DEBUG] plugin Minimal (id=$id) - initialize()
[DEBUG] plugin Minimal (id=$id) - start()
[DEBUG] plugin Minimal (id=$id) - stop()
[DEBUG] plugin Minimal (id=$id) - terminate()
[DEBUG] minimal plug-in destroyed"
got=$(grep -E 'plugin Minimal \(id=|plug-in destroyed' run.txt)
[ "$got" = "$expected" ] || fail "life-cycle lines: $got"
grep -q 'BUILD_DATE: \[[A-Z][a-z][a-z] [ 0-9][0-9] [0-9]\{4\}\] - BUILD_TIME: \[[0-9:]\{8\}\]' run.txt ||
  fail "no build information"
grep -q '^\[INFO\] host: 3 frame(s) shown$' run.txt || fail "frame count"
pixel=$(sed -n 's/.*frame 3 centre pixel \([0-9,]*\)$/\1/p' run.txt)
[ -n "$pixel" ] && [ "$pixel" != "0,0,0,0" ] || fail "no drawn frame read back: '$pixel'"

# A plug-in of a kind the host knows is driven through its interface slots.
"$winerun" --timeout 120 ./host.exe --frames 1 --size 64x64 "$(basename "$opencl_plugin")" >cl.txt 2>&1 ||
  fail "host.exe with the OpenCL plug-in failed"
tr -d '\r' <cl.txt >cl_run.txt
grep -qxF '[INFO] host: OpenCL platform 0: Fake Platform (KOVA, OpenCL 1.2), 2 device(s)' cl_run.txt ||
  fail "no platform line"
grep -qxF '[INFO] host: - device 1: Fake Device 1' cl_run.txt || fail "no device line"

# Usage and a missing plug-in fail plainly.
"$winerun" --timeout 60 ./host.exe >usage.txt 2>&1
[ $? -eq 2 ] || fail "no usage exit code"
"$winerun" --timeout 60 ./host.exe no_such_plugin.dll >missing.txt 2>&1
[ $? -eq 1 ] || fail "missing plug-in not an error"
grep -q 'cannot load plug-in library no_such_plugin.dll' missing.txt || fail "no load error line"

[ "$failures" -eq 0 ] || { cat run.txt >&2; exit 1; }
echo "host.exe ran the plug-in: $(grep -c . run.txt) log lines, centre pixel $pixel"
