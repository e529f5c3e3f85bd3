#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, coverage, AddressSanitizer and UBSan)
# in build-fuzz and runs each for a number of seconds, after replaying its
# kept regression inputs. Fails on any finding (a crash, an input that runs
# longer than 30 s, or one allocation or the whole process beyond 4 GB; the
# fork mode would skip the last two); the input is left in
# build-fuzz/fuzz-artifacts/<target>/.
#   tools/run-fuzzers.sh [seconds per target, default 60; 0 replays only] [target ...]
# FUZZ_JOBS sets how many fuzzing processes run side by side (default: half
# the cores).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift || true
wanted=("$@")
build=build-fuzz
jobs=$(nproc)
fuzz_jobs="${FUZZ_JOBS:-$(( jobs > 1 ? jobs / 2 : 1 ))}"

# Line tables only (-g1): file and line in every report, for less compile time.
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DSONARITH_FUZZ=ON -DSONARITH_PLUGIN=OFF -DSONARITH_HOST=OFF -DSONARITH_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target sonarith_fuzzers

list="$build/tests/fuzz/fuzzers.txt"
[ -s "$list" ] || { echo "no fuzz targets listed in $list" >&2; exit 1; }

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ran=0
while IFS=$'\t' read -r name binary seeds kept max_len; do
  [ -n "$name" ] || continue
  if [ ${#wanted[@]} -gt 0 ] && [[ ! " ${wanted[*]} " =~ " $name " ]]; then continue; fi
  artifacts="$build/fuzz-artifacts/$name"
  corpus="$build/fuzz-corpus/$name"    # what the fuzzer finds; the seeds stay as generated
  mkdir -p "$artifacts" "$corpus"

  # Kept inputs (decoded by the build from tests/fuzz/regressions/): run each once.
  if [ -n "$(ls -A "$kept" 2>/dev/null)" ]; then
    echo "== $name: replaying $(ls "$kept" | wc -l) kept inputs"
    "$binary" -artifact_prefix="$artifacts/" "$kept"/* </dev/null
  fi

  if [ "$seconds" -gt 0 ]; then
    echo "== $name: fuzzing for $seconds s in $fuzz_jobs processes"
    length=()
    [ "${max_len:-0}" -gt 0 ] && length=(-max_len="$max_len")
    "$binary" "$corpus" "$seeds" -fork="$fuzz_jobs" -ignore_timeouts=0 -ignore_ooms=0 \
      -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -use_value_profile=1 "${length[@]}" \
      -artifact_prefix="$artifacts/" -print_final_stats=1 </dev/null
  fi
  ran=$((ran + 1))
done < "$list"

[ "$ran" -gt 0 ] || { echo "no fuzz target ran" >&2; exit 1; }
echo "Fuzzing found nothing in $ran target(s)."
