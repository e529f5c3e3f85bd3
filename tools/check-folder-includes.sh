#!/usr/bin/env bash
# Fails when a folder of the plug-in includes a folder it must not lean on.
# The arrows point one way: the window (editor/) uses the processor, the
# styles, the scene and shared/; the scene uses the processor and shared/;
# the styles use shared/; the processor uses the engine, the equaliser and
# shared/, and the window only where it creates it (PluginProcessor.cpp);
# scene/core uses itself and shared/; processor/rules uses itself, shared/
# and the processor's list of parameter IDs. Each refused include is printed.
# Usage: check-folder-includes.sh <repo>
set -euo pipefail
cd "$1"

# folder: the folders its sources may include from.
declare -A allowed=(
  [engine]="engine"
  [equaliser]="equaliser"
  [shared]="shared"
  [processor]="processor engine equaliser shared"
  [styles]="styles shared"
  [scene/core]="scene/core shared"
  [processor/rules]="processor/rules processor/ParameterIDs.h shared"
  [scene]="scene processor shared"
  [editor]="editor processor styles scene shared"
)
# The one include that runs back up: the processor creates its window.
exception="processor/PluginProcessor.cpp:editor"

status=0
for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  # "file target" for every include of a path with a folder (the others are a
  # file's neighbours or generated headers); scene/core is its own folder.
  refused=$({ grep -r '^#include "[^"]*/' "$folder" --include='*.cpp' --include='*.h' || true; } \
    | sed 's/^\([^:]*\):#include "\([^"]*\)".*/\1 \2/' \
    | awk -v folder="$folder" -v allowed="${allowed[$folder]}" -v exception="$exception" '
        BEGIN { n = split(allowed, from, " ") }
        folder == "scene" && $1 ~ /^scene\/core\// { next }
        {
          split($2, part, "/")
          if ($1 ":" part[1] == exception) next
          for (i = 1; i <= n; ++i) if ($2 == from[i] || index($2, from[i] "/") == 1) next
          print $1 " includes " $2
        }')
  if [ -n "$refused" ]; then
    echo "$refused"
    status=1
  fi
done
if [ $status -eq 0 ]; then echo "Every folder includes only what it may lean on."; fi
exit $status
