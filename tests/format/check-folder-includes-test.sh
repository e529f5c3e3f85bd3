#!/usr/bin/env bash
# The folder include check passes includes that follow the arrows and fails
# one that runs back up (styles/ including the window).
# Usage: check-folder-includes-test.sh <repo> <scratch dir>
set -euo pipefail
repo=$1
scratch=$2
rm -rf "$scratch"
for folder in editor styles scene/core shared processor; do mkdir -p "$scratch/$folder"; done

echo '#include "styles/Look.h"' > "$scratch/editor/Window.cpp"
echo '#include "shared/Palette.h"' > "$scratch/styles/Look.cpp"
echo '#include "shared/RoomFrame.h"' > "$scratch/scene/core/Maths.cpp"
echo '#include "editor/Window.h"' > "$scratch/processor/PluginProcessor.cpp"

status=0
if ! "$repo/tools/check-folder-includes.sh" "$scratch"; then echo "FAIL: includes along the arrows were refused"; status=1; fi

echo '#include "editor/Artwork.h"' >> "$scratch/styles/Look.cpp"
if output=$("$repo/tools/check-folder-includes.sh" "$scratch"); then
  echo "FAIL: styles/ including the window passed"
  status=1
elif [ "$output" != "styles/Look.cpp includes editor/Artwork.h" ]; then
  echo "FAIL: the report names something else: $output"
  status=1
fi
exit $status
