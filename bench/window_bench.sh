#!/usr/bin/env bash
# How soon the plug-in's window shows its scene's first OpenGL frame once a
# host shows it, and how long closing it takes with its messages, through
# the headless host on the built bundle: the speed the window tests no
# longer judge, since a busy machine decides it. Needs an X display (run it
# under xvfb-run -a -s "-screen 0 1920x1080x24"); run it on a quiet machine.
#   bench/window_bench.sh [build folder] [runs]
set -euo pipefail

build="${1:-build}"
runs="${2:-5}"
host="$build/tools/host/SonarithHost_artefacts/Release/sonarith-host"
bundle="$build/Sonarith_artefacts/Release/VST3/QEV Sonarith.vst3"

# The number after "key": in the host's JSON report.
number() { grep -o "\"$1\": *[-0-9.e+]*" | head -n 1 | sed 's/.*: *//' | xargs -r printf '%.0f\n'; }

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else print v[int((NR + 1) / 2)] }'; }

first=()
close=()
for ((i = 1; i <= runs; ++i)); do
  first+=("$("$host" editor "$bundle" --settle-ms 0 --json 2>/dev/null | number firstFrameMs)")
  close+=("$("$host" extremes "$bundle" --window --only x --values 0.25 --via controller --json 2>/dev/null |
    number closeMs)")
  echo "run $i: first frame ${first[-1]} ms after the window showed, closed in ${close[-1]} ms"
done
echo "median of $runs: first frame $(printf '%s\n' "${first[@]}" | median) ms," \
  "closing $(printf '%s\n' "${close[@]}" | median) ms"
