#!/bin/sh
# Checks the generated text content with Debian's own tools: every scene
# file and the font descriptor parse as XML and have the elements the host
# reads, every Lua text compiles (luac5.4), every GLSL stage compiles
# (glslangValidator) and declares no built-in-looking input or uniform that
# the host does not bind (check_shader_names.sh, against HOST_NAMES_TABLE).
#   check_content.sh WORK_DIR BUFFER_TABLE HOST_NAMES_TABLE GENERATOR [generator options...]
set -u
here=$(cd "$(dirname "$0")" && pwd)
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
work=$1 generator=$4
table=$(absolute "$2")
host_names=$(absolute "$3")
shift 4
rm -rf "$work"
mkdir -p "$work/assets"
"$generator" --out "$work/assets" "$@" || exit 1
cd "$work/assets" || exit 1

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
xpath() { xmllint --xpath "$2" "$1" 2>/dev/null; }
expect() { # file xpath expected
  got=$(xpath "$1" "$2")
  [ "$got" = "$3" ] || fail "$1: $2 is '$got', expected '$3'"
}

# --- the bitmap-font descriptor
font=font_trebuchet.fnt
xmllint --noout "$font" || fail "$font does not parse"
expect $font 'string(/font/info/@face)' 'Trebuchet MS'
expect $font 'string(/font/info/@size)' 128
expect $font 'string(/font/common/@lineHeight)' 127
expect $font 'string(/font/common/@base)' 99
expect $font 'string(/font/common/@scaleW)' 1024
expect $font 'string(/font/common/@scaleH)' 1024
expect $font 'string(/font/common/@pages)' 1
expect $font 'count(/font/pages/page)' 1
expect $font 'string(/font/pages/page/@file)' trebuchet_0.jpg
expect $font 'count(/font/chars/char)' 191
expect $font 'string(/font/chars/@count)' 191
expect $font 'count(/font/kernings/kerning)' 106
expect $font 'string(/font/kernings/@count)' 106

# --- Lua buffers
for lua in $(sed -n 's/^KOVA_DATA_BUFFER([^"]*"[^"]*", *[0-9]*, *"\([^"]*\.lua\)".*/\1/p' "$table"); do
  luac5.4 -p "$lua" || fail "$lua does not compile"
done

# --- scene files: file, window title, OpenGL major, minor
check_scene() {
  scene=$1
  xmllint --noout "$scene" || { fail "$scene does not parse"; return; }
  expect "$scene" 'name(/*)' lumora
  expect "$scene" 'count(/lumora/window)' 1
  expect "$scene" 'string(/lumora/window/@name)' win3d01
  expect "$scene" 'string(/lumora/window/@title)' "$2"
  expect "$scene" 'string(/lumora/window/@width)' 800
  expect "$scene" 'string(/lumora/window/@height)' 500
  expect "$scene" 'string(/lumora/window/@display_progress_bar)' 1
  expect "$scene" 'string(/lumora/window/@gl_version_major)' "$3"
  expect "$scene" 'string(/lumora/window/@gl_version_minor)' "$4"
  expect "$scene" 'count(/lumora/script)' 4
  for pair in init_scene:INIT update_scene:FRAME cleanup_scene:TERMINATE resize_scene:SIZE; do
    name=${pair%%:*} mode=${pair#*:}
    expect "$scene" "string(/lumora/script[@name='$name']/@run_mode)" "$mode"
    xpath "$scene" "string(/lumora/script[@name='$name']/raw_data)" > "$work/script.lua"
    luac5.4 -p "$work/script.lua" || fail "$scene: script $name does not compile"
  done
  programs=$(xpath "$scene" 'count(/lumora/gpu_program)')
  [ "${programs:-0}" -ge 1 ] || fail "$scene has no gpu_program"
  i=1
  while [ "$i" -le "${programs:-0}" ]; do
    program=$(xpath "$scene" "string(/lumora/gpu_program[$i]/@name)")
    [ -n "$program" ] || fail "$scene: gpu_program $i has no name"
    for stage in vs:vert ps:frag tcs:tesc tes:tese cs:comp; do
      element=raw_data_${stage%%:*}
      [ "$(xpath "$scene" "count(/lumora/gpu_program[$i]/$element)")" = 1 ] || continue
      xpath "$scene" "string(/lumora/gpu_program[$i]/$element)" > "$work/stage.${stage#*:}"
      glslangValidator -S "${stage#*:}" "$work/stage.${stage#*:}" > "$work/glslang.log" 2>&1 ||
        { fail "$scene: $program $element does not compile"; cat "$work/glslang.log"; }
    done
    [ "$(xpath "$scene" "count(/lumora/gpu_program[$i]/raw_data_vs | /lumora/gpu_program[$i]/raw_data_cs)")" -ge 1 ] ||
      fail "$scene: $program has no vertex or compute stage"
    i=$((i + 1))
  done
  sh "$here/check_shader_names.sh" "$host_names" "$scene" ||
    fail "$scene declares names the host does not bind"
}
check_scene scene_plasma.xml "KOVA Torvane - Plasma (OpenGL 4.3)" 4 3
expect scene_plasma.xml 'count(/lumora/window/@gl_core_profile)' 1
expect scene_plasma.xml 'count(/lumora/window/@gl_debug_profile)' 1
check_scene scene_dramble.xml "Dramble (GL3)" 3 2
check_scene scene_particles.xml "4M Particles (GL3)" 3 2
check_scene scene_physx3_fluids.xml "PhysX 3 Fluids (GL3)" 3 2
check_scene scene_physx3_rigid_bodies.xml "PhysX 3 Rigid Body v1 (GL3)" 3 2
check_scene scene_opencl_julia4d.xml "OpenCL Julia4D (GL3)" 3 2
check_scene scene_tessellation_dof.xml "Tessellation + DoF (GL4)" 4 0

if [ $failures -ne 0 ]; then
  echo "$failures content check(s) failed"
  exit 1
fi
echo "content checks passed"
