# What this host can run, and how a command enters a Wine session; sourced
# by wine-session and winerun, not run.

KOVA_WINE32=/usr/lib/wine/wine
KOVA_WINE64=/usr/lib/wine/wine64

# True when the kernel runs 32-bit x86 code: asked of the 32-bit loader
# itself, since a kernel without IA-32 emulation says so only in its log.
host_runs_32bit() {
  [ -x /lib/ld-linux.so.2 ] && /lib/ld-linux.so.2 --version >/dev/null 2>&1
}

# How 32-bit Windows programs run here: native, emulated or none.
# KOVA_WINE_EMULATE32=1 forces the emulated way on any host.
kova_wine_32bit_mode() {
  if [ "${KOVA_WINE_EMULATE32:-0}" = 1 ]; then
    echo emulated
  elif host_runs_32bit; then
    echo native
  elif command -v qemu-i386-static >/dev/null 2>&1; then
    echo emulated
  else
    echo none
  fi
}

# The time-limit scale of this session's 32-bit programs: emulated code may
# take KOVA_EMULATION_TIME_SCALE (5) times its native time.
kova_emulation_scale() {
  if [ "${KOVA_WINE_32BIT:-}" = emulated ]; then echo "${KOVA_EMULATION_TIME_SCALE:-5}"; else echo 1; fi
}


# The command prefix that enters a session's namespace (none without one).
session_prefix() { # dir -> SESSION_PREFIX array
  SESSION_PREFIX=()
  if [ -s "$1/namespace.pid" ]; then
    SESSION_PREFIX=(nsenter --target "$(cat "$1/namespace.pid")" --user --mount --wd="$PWD" --)
  fi
}

# session_run DIR COMMAND...: COMMAND inside the session, as a child.
session_run() {
  local dir=$1
  shift
  session_prefix "$dir"
  "${SESSION_PREFIX[@]}" "$@"
}

# session_exec DIR COMMAND...: COMMAND inside the session in place of the
# calling (sub)shell, so that a background job's pid is the command's.
session_exec() {
  local dir=$1
  shift
  session_prefix "$dir"
  exec "${SESSION_PREFIX[@]}" "$@"
}

# The machine a PE file is built for: i386, x86_64 or unknown.
pe_machine() {
  local file=$1 offset machine
  offset=$(od -An -tu4 -j60 -N4 "$file" 2>/dev/null | tr -d ' ')
  [ -n "$offset" ] || { echo unknown; return; }
  machine=$(od -An -tx2 -j$((offset + 4)) -N2 "$file" 2>/dev/null | tr -d ' ')
  case $machine in
    014c) echo i386 ;;
    8664) echo x86_64 ;;
    *) echo unknown ;;
  esac
}

# Wine's server socket folder of a prefix: $TMPDIR/wine-XXXXXX, named in
# the prefix's "wineserver" file.
wine_server_folder() {
  local name
  name=$(cat "$1/wineserver" 2>/dev/null) || return 0
  case $name in
    wine-*[!A-Za-z0-9-]*|'') ;;
    wine-*) echo "${TMPDIR:-/tmp}/$name" ;;
  esac
}

# killed_before_limit RC ELAPSED LIMIT: true when a run reads as killed (RC
# 137, SIGKILL) and its time limit did not end it.
# NOTE: once a process's last Windows thread has gone, wineserver gives its
# Unix side about half a second to exit and then sends SIGKILL; on a loaded
# machine the exit handlers of the Unix libraries the program loaded
# (llvmpipe, PoCL) can take longer, and the Windows exit code is lost. The
# program's own output then has to give the verdict.
killed_before_limit() {
  [ "$1" -eq 137 ] && [ "$2" -lt "$3" ]
}

# tests_passed_in OUTPUT: true when a Google Test program had passed all its
# tests; the passing summary is printed only after the last test.
tests_passed_in() {
  tr -d '\r' <"$1" | grep -qE '^\[  PASSED  \] [0-9]+ tests?\.$' || return 1
  ! tr -d '\r' <"$1" | grep -qE '^\[  FAILED  \] '
}

# host_exit_code_in OUTPUT: the exit code the test host wrote as its last
# line ("[INFO] host: exit code N"; the shell's own report of the kill
# follows it); fails when there is none.
host_exit_code_in() {
  tr -d '\r' <"$1" | grep -v -e '^$' -e ': line [0-9]*: *[0-9]* Killed ' | tail -n 1 |
    sed -nE 's/^\[INFO\] host: exit code ([0-9]+)$/\1/p' | grep .
}
