#!/usr/bin/env bash
# Installs what is missing, builds the VST3 plug-in "QEV Sonarith", installs it
# into ~/.vst3 and loads the installed bundle in the project's headless host.
set -euo pipefail
cd "$(dirname "$0")"

jobs=$(nproc)
bundle_name="QEV Sonarith.vst3"

./tools/install-deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs" --target Sonarith_VST3 SonarithHost

built_bundle="build/processor/Sonarith_artefacts/Release/VST3/$bundle_name"
installed_bundle="$HOME/.vst3/$bundle_name"
host="build/tools/host/SonarithHost_artefacts/Release/sonarith-host"

mkdir -p "$HOME/.vst3"
rm -rf "$installed_bundle"
cp -R "$built_bundle" "$installed_bundle"
echo "Installed $installed_bundle"

"$host" info "$installed_bundle"
