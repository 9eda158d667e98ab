#!/bin/sh
# Keeps scene shaders to the host's built-in names. A vertex input or a
# uniform whose name looks like a host built-in (a prefix, an underscore,
# then a capital: vexa3d_Position, any_ModelMatrix) must be one the host
# binds, or a host that supplies only its own names leaves it without data
# (no positions, no matrices) and nothing else notices. The bound names come
# from the host library's own table of them.
#   check_shader_names.sh HOST_NAMES_TABLE SCENE...
set -u
table=$1
shift
bound() { sed -n "s/^$1([^,]*, *\"\([^\"]*\)\").*/\1/p" "$table"; }
inputs=$(bound VEXA3D_BUILTIN_INPUT)
uniforms=$(bound VEXA3D_BUILTIN_UNIFORM)
if [ -z "$inputs" ] || [ -z "$uniforms" ]; then
  echo "FAIL: no built-in input or uniform names in $table"
  exit 1
fi
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

# Prints "KIND NAME" for every input, attribute and uniform a stage's source
# declares (one per declarator), comments and preprocessor lines left out.
declarations() {
  awk '
    /^[ \t]*#/ { next }
    { sub(/\/\/.*/, ""); text = text " " $0 }
    END {
      while ((a = index(text, "/*")) > 0) {
        b = index(substr(text, a + 2), "*/")
        if (b == 0) { text = substr(text, 1, a - 1); break }
        text = substr(text, 1, a - 1) " " substr(text, a + b + 3)
      }
      n = split(text, statements, ";")
      for (i = 1; i <= n; i++) {
        s = statements[i]
        gsub(/[ \t\r\n]+/, " ", s); sub(/^ /, "", s); sub(/ $/, "", s)
        sub(/^layout ?\([^)]*\) ?/, "", s)
        while (match(s, /^(centroid|flat|smooth|noperspective|invariant|precise|patch|sample|highp|mediump|lowp) /))
          s = substr(s, RLENGTH + 1)
        if (!match(s, /^(in|attribute|uniform) /)) continue
        kind = substr(s, 1, RLENGTH - 1)
        s = substr(s, RLENGTH + 1)
        if (index(s, "{")) continue   # an interface block: its members are no host names
        while (match(s, /^(highp|mediump|lowp) /)) s = substr(s, RLENGTH + 1)
        sub(/^[A-Za-z_][A-Za-z0-9_]* ?/, "", s)
        m = split(s, declarators, ",")
        for (j = 1; j <= m; j++) {
          d = declarators[j]
          sub(/=.*/, "", d); sub(/\[.*/, "", d); gsub(/ /, "", d)
          if (d != "") print kind, d
        }
      }
    }' "$1"
}

is_listed() { printf '%s\n' "$2" | grep -qx -- "$1"; }

failures=0
for scene in "$@"; do
  programs=$(xmllint --xpath 'count(/lumora/gpu_program)' "$scene" 2>/dev/null) ||
    { echo "FAIL: $scene does not parse"; failures=$((failures + 1)); continue; }
  i=1
  while [ "$i" -le "${programs:-0}" ]; do
    program=$(xmllint --xpath "string(/lumora/gpu_program[$i]/@name)" "$scene" 2>/dev/null)
    for stage in vs ps gs tcs tes cs; do
      element=raw_data_$stage
      xmllint --xpath "string(/lumora/gpu_program[$i]/$element)" "$scene" > "$work/stage" 2>/dev/null
      declarations "$work/stage" > "$work/names"
      while read -r kind name; do
        printf '%s\n' "$name" | grep -q '_[A-Z]' || continue   # the scene's own name
        case $kind in
          uniform) is_listed "$name" "$uniforms" && continue ;;
          *) [ "$stage" = vs ] || continue   # later stages read the stage before
             is_listed "$name" "$inputs" && continue ;;
        esac
        echo "FAIL: $scene: $program $element declares $kind $name, which the host does not bind"
        failures=$((failures + 1))
      done < "$work/names"
    done
    i=$((i + 1))
  done
done
[ "$failures" -eq 0 ]
