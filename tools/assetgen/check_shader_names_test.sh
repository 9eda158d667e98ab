#!/bin/sh
# The shader-name check on a fixture scene: it must fail and report exactly
# the names the fixture's "expect:" line lists, no more and no fewer.
#   check_shader_names_test.sh HOST_NAMES_TABLE FIXTURE_SCENE
set -u
here=$(dirname "$0")
output=$(sh "$here/check_shader_names.sh" "$1" "$2") && { echo "FAIL: the check passed $2"; exit 1; }
echo "the check on $2 said:"
printf '%s\n' "$output" | sed 's/^/  /'
reported=$(printf '%s\n' "$output" | sed -n 's/.* declares [a-z]* \([^,]*\), which the host does not bind$/\1/p' | sort)
expected=$(sed -n 's/.*expect: //p' "$2" | tr ' ' '\n' | sed '/^$/d' | sort)
if [ "$reported" != "$expected" ]; then
  echo "FAIL: reported names differ from the expected ones"
  echo "expected: $(echo $expected)"
  echo "reported: $(echo $reported)"
  exit 1
fi
echo "shader-name check reports exactly: $(echo $expected)"
