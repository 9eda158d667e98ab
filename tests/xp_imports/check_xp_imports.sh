#!/usr/bin/env bash
# Reads the import tables of Windows programs with objdump -p and fails on
# any DLL or function that Windows XP SP3 lacks:
#   check_xp_imports.sh <objdump> <list> <program>...
# The list (xp_sp3_imports.txt) holds one "DLL function minimum-system" line
# per function that the programs may import, with the minimum supported
# client that the function's documentation names; # starts a comment. A
# function missing from the list fails, and so does a list line whose
# minimum system is later than Windows XP.
set -uo pipefail
export LC_ALL=C
objdump=$1 list=$2
shift 2

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The list's own lines: "dll function" in lower-case DLL names.
known=$(mktemp)
trap 'rm -f "$known"' EXIT
awk -v listfile="$list" '
  /^[ \t]*(#|$)/ { next }
  NF < 3 { print "unreadable line " FNR ": " $0 > "/dev/stderr"; bad = 1; next }
  {
    minimum = $3; for (i = 4; i <= NF; ++i) minimum = minimum " " $i
    if (minimum !~ /^Windows (95|98|NT 3\.1|NT 4\.0|2000|XP)( |$)/) {
      print listfile ": " $1 " " $2 ": minimum system \"" minimum "\" is later than Windows XP" > "/dev/stderr"
      bad = 1
    }
    print tolower($1) " " $2
  }
  END { exit bad }' "$list" >"$known" || fail "the list $list is wrong"

for program in "$@"; do
  imports=$("$objdump" -p "$program" | awk '
    /DLL Name:/ { dll = tolower($3); next }
    dll != "" && /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_]/ { print dll " " $3; next }
    dll != "" && /^\t[0-9a-f]+\t +<none> / { print dll " ordinal:" $3; next }
    /^$/ { dll = "" }')
  count=$(grep -c . <<<"$imports")
  [ "$count" -gt 0 ] || { fail "$program: no imports read (has objdump's format changed?)"; continue; }
  echo "$program: $count imported functions from $(cut -d' ' -f1 <<<"$imports" | sort -u | tr '\n' ' ')"
  while read -r entry; do
    grep -qxF -- "$entry" "$known" ||
      fail "$program imports $entry, which is not listed as present on Windows XP SP3 (list it only with the minimum system its documentation names)"
  done <<<"$imports"
done

[ $failures -eq 0 ] && echo "xp imports: ok"
[ $failures -eq 0 ]
