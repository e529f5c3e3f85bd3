#!/usr/bin/env bash
# Installs what is missing, builds everything once (Release, no LTO) and runs
# the whole suite: library, processor, bundle and GUI tests (under Xvfb), then
# the JUCE-free libraries' tests again under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")"

jobs=$(nproc)

./tools/install-deps.sh

# Every C and C++ source as clang-format lays it out (the nearest .clang-format).
./tools/check-format.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"
# -noreset: the server does not reset (refusing connections meanwhile) each
# time its last client leaves, as test programs come and go.
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
  ctest --test-dir build --output-on-failure -j"$jobs" --timeout 1200

# The sanitizer builds carry line tables only (-g1): enough for the file and
# line of every frame in a report, at a fraction of full debug information's
# compile time.
line_tables=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo "${line_tables[@]}" \
  -DSONARITH_PLUGIN=OFF -DSONARITH_SANITIZE=ON -DSONARITH_BENCH=OFF
cmake --build build-sanitize -j"$jobs"
# (The long renders already ran in the Release build above.)
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs" --timeout 1200 -LE slow

# Two plug-in instances rebuilding while the other plays, for half a minute under
# ThreadSanitizer; windows opening and closing while a motion path runs (at
# most 20 s); then half a minute of one window drawing its scene while the path
# runs and the window is used (the windows need X). The suppressions cover
# only the uninstrumented GL libraries. Before them, for a few seconds, the
# parameter rules' own tests: threads posting inputs while one restores and
# others read what the rules publish.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo "${line_tables[@]}" \
  -DSONARITH_TSAN=ON -DSONARITH_HOST=OFF -DSONARITH_BENCH=OFF
cmake --build build-tsan -j"$jobs" --target processor_concurrency_tests processor_rules_tests
TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/processor/tsan-suppressions.txt" \
  build-tsan/tests/processor/rules/processor_rules_tests
SONARITH_STRESS_SECONDS=30 \
  TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/processor/tsan-suppressions.txt" \
  xvfb-run -a -s "-screen 0 1920x1080x24" build-tsan/tests/processor/processor_concurrency_tests

# The parsers of outside bytes under libFuzzer, half a minute each after
# their kept inputs (longer runs: tools/run-fuzzers.sh <seconds>).
./tools/run-fuzzers.sh 30

echo "All tests passed."
