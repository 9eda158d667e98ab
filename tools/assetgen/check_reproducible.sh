#!/bin/sh
# Runs the asset generator twice into fresh folders and fails unless both
# runs wrote the same files with the same bytes.
#   check_reproducible.sh WORK_DIR GENERATOR [generator options...]
set -eu
work=$1 generator=$2
shift 2
rm -rf "$work"
mkdir -p "$work/first" "$work/second"
"$generator" --out "$work/first" "$@"
"$generator" --out "$work/second" "$@"
diff -r "$work/first" "$work/second"
echo "assets reproducible: $(ls "$work/first" | wc -l) files"
