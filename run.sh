#!/usr/bin/env bash
# Installs what is missing, builds the VST3 plug-in "QEV Sonarith", installs it
# into ~/.vst3, loads the installed bundle in the project's headless host and
# renders a short demonstration through it, then opens its window.
set -euo pipefail
cd "$(dirname "$0")"

jobs=$(nproc)
bundle_name="QEV Sonarith.vst3"

./tools/install-deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs" --target Sonarith_VST3 SonarithHost

built_bundle="build/Sonarith_artefacts/Release/VST3/$bundle_name"
installed_bundle="$HOME/.vst3/$bundle_name"
host="build/tools/host/SonarithHost_artefacts/Release/sonarith-host"

mkdir -p "$HOME/.vst3"
rm -rf "$installed_bundle"
cp -R "$built_bundle" "$installed_bundle"
echo "Installed $installed_bundle"

"$host" info "$installed_bundle"

# A demonstration: noise from the left, the right, behind and in front, then
# a circle around the head; each written as a WAV file to listen to.
demo="build/demo"
mkdir -p "$demo"
echo
echo "Rendering the demonstration into $demo/"
"$host" render "$installed_bundle" --signal noise --channels 1 --amp 0.3 --rate 48000 --length 8 \
  x=-3 z=0.5 --at 2 x=3 --at 4 x=0 --at 4 z=-3 --at 6 z=3 --output "$demo/positions.wav"
"$host" render "$installed_bundle" --signal noise --channels 1 --amp 0.3 --rate 48000 --length 8 \
  cartesian=0 motionRun=1 motionPreset=1 motionSpeed=4 --output "$demo/circle.wav"

# The window in both sizes, opened as a DAW opens it; the screenshots are
# written next to the WAV files. Without a display, a virtual one is used.
echo
echo "Opening the window; screenshots into $demo/window/"
editor_command=("$host" editor "$installed_bundle" --switch regularSize=1 --screenshots "$demo/window")
if [ -n "${DISPLAY:-}" ]; then
  "${editor_command[@]}"
else
  xvfb-run -a -s "-screen 0 1920x1080x24" "${editor_command[@]}"
fi

