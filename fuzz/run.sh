#!/usr/bin/env bash
# Builds the fuzz tree (build/fuzz) and runs every fuzz target for SECONDS
# (default 20) from its corpus in fuzz/corpus/, at most 4 at a time. A
# crash, leak, sanitizer report, failed check or an input slower than 10 s
# fails the target; the input that did it is printed and kept under
# build/fuzz/findings/. Per target it prints executions, edge coverage and
# the new corpus entries (kept under build/fuzz/new_corpus/<target>/; copy
# the ones worth keeping into fuzz/corpus/<target>/).
#   fuzz/run.sh [SECONDS] [TARGET ...]
#   KOVA_FUZZ_JOBS   targets run at once (default: cores, at most 4)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
shift || true
out=${KOVA_BUILD_DIR:-$root/build}/fuzz
cores=$(nproc)
jobs=${KOVA_FUZZ_JOBS:-$(( cores < 4 ? cores : 4 ))}

cc=$(command -v clang-14 || command -v clang)
cxx=$(command -v clang++-14 || command -v clang++)
if [ -z "$cxx" ]; then echo "fuzz: clang is missing (scripts/setup.sh installs clang-14)"; exit 1; fi
cmake -S "$root/fuzz" -B "$out" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null || exit 1
cmake --build "$out" -j "$cores" >"$out/build.log" 2>&1 || { cat "$out/build.log"; echo "fuzz: build failed"; exit 1; }

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for program in "$out"/fuzz_*; do
    name=$(basename "$program"); name=${name#fuzz_}
    [ "$name" = seeds ] || targets+=("$name")
  done
fi

# Inputs as large as each format needs: whole hardware-monitor blocks (two
# for the rereading target) and the driver records of several GPUs.
max_len() {
  case $1 in
    hw_monitor_parse) echo 65536 ;;
    hw_monitor_reread) echo 131072 ;;
    *_records|cl_runtime_answers|registry_texts) echo 32768 ;;
    *) echo 8192 ;;
  esac
}

dictionary() {
  case $1 in
    hw_monitor_*) echo "$root/fuzz/dict/hw_monitor.dict" ;;
    *amd_records) echo "$root/fuzz/dict/adl.dict" ;;
    *) [ -f "$root/fuzz/dict/$1.dict" ] && echo "$root/fuzz/dict/$1.dict" ;;
  esac
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_target() { # name
  local name=$1 work=$out/new_corpus/$1 findings=$out/findings/$1 log=$out/logs/$1.log
  rm -rf "$work" "$findings"
  mkdir -p "$work" "$findings" "$out/logs"
  local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$(max_len "$name")"
              -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$findings/")
  # NOTE: driver answers reach the records only with inputs of kilobytes;
  # libFuzzer would otherwise start from short inputs and grow them slowly.
  case $name in *_records|*_answers|registry_texts) args+=(-len_control=0) ;; esac
  local dict; dict=$(dictionary "$name")
  [ -n "$dict" ] && args+=(-dict="$dict")
  "$out/fuzz_$name" "${args[@]}" "$work" "$root/fuzz/corpus/$name" >"$log" 2>&1
  echo $? >"$out/logs/$name.status"
}

echo "=== fuzz: ${#targets[@]} targets, ${seconds} s each, $jobs at a time"
running=0
for name in "${targets[@]}"; do
  run_target "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
done
wait

passed=0 failed=0
for name in "${targets[@]}"; do
  log=$out/logs/$name.log
  status=$(cat "$out/logs/$name.status" 2>/dev/null || echo 1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  new=$(find "$out/new_corpus/$name" -type f | wc -l)
  printf 'fuzz: %-20s %10s executions  cov: %-5s ft: %-6s new corpus entries: %s\n' \
    "$name" "${runs:-?}" "${cov:-?}" "${ft:-?}" "$new"
  finding=$(find "$out/findings/$name" -type f | head -n 1)
  if [ "$status" = 0 ] && [ -z "$finding" ]; then
    passed=$((passed + 1))
    continue
  fi
  failed=$((failed + 1))
  echo "fuzz: $name FAILED (exit $status); its report:"
  grep -v -e '^#[0-9]' -e '^INFO:' -e 'NEW_FUNC' "$log" | grep -A60 -m1 -e 'ERROR' -e 'runtime error' -e 'fuzz check failed' -e 'timeout' -e 'out-of-memory' | head -n 80
  if [ -n "$finding" ]; then
    echo "fuzz: the input ($finding, $(stat -c %s "$finding") bytes), base64:"
    base64 -w 0 "$finding" | head -c 4096; echo
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
