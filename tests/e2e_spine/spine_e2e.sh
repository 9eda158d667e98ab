#!/usr/bin/env bash
# End-to-end runs of the stress-test program's frame under Wine:
#   spine_e2e.sh <tree> <scenario> <kova_torvane.exe> <kova_windriver.exe>
# <tree> is the build tree, i686 or x86_64.
# The program runs from a scratch copy of its folder while the working
# directory is elsewhere, so every file must be found through its own folder.
set -uo pipefail
. "$(dirname "$0")/../e2e_common.sh"
tree=$1 scenario=$2 program=$3 driver=$4
e2e_begin spine
mkdir -p "$work/program" "$work/elsewhere"
cp "$program" "$work/program/kova_torvane.exe"
cd "$work/elsewhere"

log_messages() { cut -c26- "$work/program/log.txt" | tr -d '\r'; }

# The window driver starts the program itself, so that it looks only at
# this program's windows while other tests run side by side.
program_windows_path=$(windows_path "$work/program/kova_torvane.exe")
drive() { run_driver 150 "$@"; }

run_and_close() {
  # NOTE: the main dialog opens at its stored position, by default too,
  # which gives it the version title.
  drive start "\"$program_windows_path\" $*" wait "KOVA Torvane X 2.3.4" 60000 sleep 300 \
    close "KOVA Torvane X 2.3.4" waitexit 60000
}

check_prefixes() {
  local bad
  bad=$(tr -d '\r' <"$work/program/log.txt" |
        grep -cvE '^[0-9]{4}/[0-9]{2}/[0-9]{2} @ [0-9]{2}:[0-9]{2}:[0-9]{2} >> ')
  [ "$bad" -eq 0 ] || fail "$bad log lines without the time prefix"
}

case $scenario in
info)
  # An options file of the user's own layout must come through untouched.
  printf '<kova_torvane><startup_options width="640"/></kova_torvane>\n' >"$work/program/startup_options.xml"
  cp "$work/program/startup_options.xml" "$work/options_before"
  drive start "\"$program_windows_path\" /info" dismiss "KOVA Torvane" waitexit 60000
  grep -q "KOVA Torvane X 2.3.4" "$work/driver.out" || fail "version not printed"
  expected=$'KOVA Torvane X is starting up.\nBuild: 2.3.4 [Aug 27 2014 @ 13:21:24]\nExit from KOVA Torvane X.'
  [ "$(log_messages)" = "$expected" ] || fail "log after /info: $(log_messages)"
  check_prefixes
  cmp -s "$work/options_before" "$work/program/startup_options.xml" || fail "/info rewrote the options file"
  ;;
start_and_close)
  run_and_close
  messages=$(log_messages)
  [ "$(sed -n 1p <<<"$messages")" = "KOVA Torvane X is starting up." ] || fail "first line: $messages"
  grep -qx "Main OpenGL graphics card: .*" <<<"$messages" || fail "no graphics card line"
  # The session's prefix is a 64-bit system, for the 32-bit build (WOW64)
  # and the 64-bit one alike.
  grep -qx "Operating system: Windows .* 64-bit build .*" <<<"$messages" ||
    fail "system not named 64-bit: $(grep "^Operating system" <<<"$messages")"
  grep -qx "Freeing KOVA Torvane X resources..." <<<"$messages" || fail "no freeing line"
  [ "$(tail -n 1 <<<"$messages")" = "Exit from KOVA Torvane X." ] || fail "last line: $messages"
  check_prefixes
  options=$work/program/startup_options.xml
  [ -f "$options" ] || fail "no startup_options.xml written"
  [ "$(head -c 23 "$options" | od -An -c | tr -s ' ')" = "$(printf '<?xml version="1.0"?>\r\n' | od -An -c | tr -s ' ')" ] ||
    fail "options file does not start with the XML declaration and CR LF"
  grep -q $'^\t\twidth="512"\r$' "$options" || fail "width not written"
  grep -q $'^\t\tmax_gpu_load="90.000"\r$' "$options" || fail "max_gpu_load not written"
  [ "$(tail -c 15 "$options")" = "</kova_torvane>" ] || fail "options file does not end with </kova_torvane>"
  [ ! -e "$options.tmp" ] || fail "temporary options file left behind"
  ;;
options_from_program_folder)
  # A new user's own settings, each one the settings dialog or its buttons
  # can give, come back as they were; only a number that the file could not
  # give back (infinity) is not taken.
  printf '<kova_torvane>\r\n\t<startup_options width="8" height="600px" gpu_temp_threshold="250" tone_down_delay_ms="20000" stress_test_max_duration_value_sec="9000000" fxaa="false" osi_color_red="1e39" screenshots_folder="R&amp;D"/>\r\n</kova_torvane>' \
    >"$work/program/startup_options.xml"
  run_and_close
  grep -q 'Startup option osi_color_red="1e39" not taken' "$work/program/log.txt" ||
    fail "refused value not logged"
  [ "$(grep -c 'Startup option' "$work/program/log.txt")" = 1 ] || fail "more than one value not taken"
  options=$work/program/startup_options.xml
  for kept in 'width="8"' 'height="600"' 'gpu_temp_threshold="250"' 'tone_down_delay_ms="20000"' \
      'stress_test_max_duration_value_sec="9000000"' 'fxaa="0"'; do
    grep -q $'^\t\t'"$kept"$'\r$' "$options" || fail "$kept from the file not kept"
  done
  grep -q $'^\t\tosi_color_red="1.000"\r$' "$options" || fail "refused value written back"
  grep -q $'^\t\tscreenshots_folder="R&amp;D"\r$' "$options" || fail "text not escaped"
  ;;
options_file_kept)
  # A valid file the reader refuses whole (a comment takes it past 1 MiB):
  # the user's file is kept beside the new one, byte for byte, under the
  # name the log gives.
  options=$work/program/startup_options.xml
  { printf '<kova_torvane><startup_options width="640"/></kova_torvane>\r\n<!-- '
    head -c 1100000 /dev/zero | tr '\0' 'x'
    printf ' -->\r\n'; } >"$options"
  cp "$options" "$work/options_before"
  run_and_close
  grep -q 'Startup options file .*startup_options.xml is larger than 1048576 bytes: defaults used.' \
    "$work/program/log.txt" || fail "refusal not logged"
  kept_line=$(grep -a 'is kept as ' "$work/program/log.txt" | tr -d '\r')
  grep -q 'startup_options.xml is kept as .*\\startup_options_kept_1.xml: ' <<<"$kept_line" ||
    fail "kept file not named: $kept_line"
  cmp -s "$work/options_before" "$work/program/startup_options_kept_1.xml" || fail "the user's file was not kept as it was"
  grep -q $'^\t\twidth="512"\r$' "$options" || fail "no new options file with the settings in use"
  ;;
*)
  echo "unknown scenario $scenario" >&2
  exit 2
  ;;
esac

[ $failures -eq 0 ] && echo "e2e $scenario: ok"
[ $failures -eq 0 ]
