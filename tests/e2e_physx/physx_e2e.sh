#!/usr/bin/env bash
# host.exe runs the physics plug-in: it starts the SDK, steps a ball over a
# plane every frame, and stops it again.
#   physx_e2e.sh <host.exe> <vexa_3d_x64.dll> <plugin_vexa3d_physx3_x64.dll>
set -uo pipefail
. "$(dirname "$0")/../e2e_common.sh"
host=$1 engine=$2 plugin=$3
e2e_begin physx
e2e_require_drawing x86_64
cp "$host" "$engine" "$plugin" "$work/"
cd "$work"

"$winerun" --timeout 180 ./host.exe --frames 240 --size 160x120 "$(basename "$plugin")" >out.txt 2>&1
status=$?
tr -d '\r' <out.txt >run.txt
[ "$status" -eq 0 ] || fail "host.exe exited with $status"

id=$(sed -n 's/.*loaded plug-in PhysX3 (id=\([0-9]*\)).*/\1/p' run.txt)
[ -n "$id" ] || fail "no load line"
expected="[DEBUG] plugin PhysX3 (id=$id) - start()
[INFO] [PhysX3] PhysX SDK v3.3.1
[ERROR] [PhysX3] GPU PhysX init failed, unable to create a CUDA context manager.
[INFO] [PhysX3] started ok.
[DEBUG] plugin PhysX3 (id=$id) - stop()"
got=$(grep -E '\[PhysX3\]|plugin PhysX3 \(id=' run.txt)
[ "$got" = "$expected" ] || fail "plug-in lines: $got"

# The ball is stepped: it falls from 5 m, never through the plane.
heights=$(sed -n 's/.*host: frame [0-9]* ball at ([-0-9.]*, \([-0-9.]*\), [-0-9.]*)$/\1/p' run.txt)
[ "$(echo "$heights" | grep -c .)" -ge 4 ] || fail "too few ball positions: $heights"
echo "$heights" | awk 'NR == 1 && $1 != "5.00" { bad = 1 } $1 < 0.45 { bad = 1 } END { exit bad }' ||
  fail "ball heights out of range: $heights"
[ "$(echo "$heights" | tail -n 1)" != "5.00" ] || fail "the ball never moved: $heights"

[ "$failures" -eq 0 ] || { cat run.txt >&2; exit 1; }
echo "host.exe stepped the physics plug-in: ball heights $(echo $heights)"
