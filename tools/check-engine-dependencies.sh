#!/usr/bin/env bash
# Fails when the engine's files depend on one another in a circle. A source
# depends on another when it calls a function or reads data that the other
# defines (read from the library's object files with nm), and a file depends
# on every engine header it includes. A circle means neither file can be read,
# tested or changed without the other; each loop is printed with the
# functions that close it.
# Usage: check-engine-dependencies.sh <static library> [<source folder>]
set -euo pipefail
library=$1
sources=${2:-}

edges=$(mktemp)
trap 'rm -f "$edges"' EXIT

# "member symbol" for every definition and every use, then an edge from the
# user to the definer of each symbol used ("user definer symbol").
nm -P -A "$library" | awk '
  {
    member = $1
    sub(/^.*\[/, "", member); sub(/\]:$/, "", member); sub(/\.o$/, "", member)
    if ($3 == "U") { uses[member, $2] = 1; next }
    if ($3 ~ /^[TDBRVW]$/ && !($2 in definer)) definer[$2] = member
  }
  END {
    for (key in uses) {
      split(key, part, SUBSEP)
      if ((part[2] in definer) && definer[part[2]] != part[1]) print part[1], definer[part[2]], part[2]
    }
  }' | sort -u > "$edges"

# Includes between the engine's own files.
if [ -n "$sources" ]; then
  for file in "$sources"/*.cpp "$sources"/*.h; do
    sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file" | while read -r header; do
      if [ -e "$sources/$header" ]; then echo "$(basename "$file") $header #include"; fi
    done
  done >> "$edges"
fi

# tsort names the files of every loop it meets on standard error.
loops=$(cut -d' ' -f1,2 "$edges" | tsort 2>&1 >/dev/null || true)
if [ -z "$loops" ]; then
  echo "No circle among $(cut -d' ' -f1,2 "$edges" | tr ' ' '\n' | sort -u | wc -l) engine files."
  exit 0
fi

echo "The engine's files depend on one another in a circle:"
# Each loop: its files, then the edges between them with what closes them.
echo "$loops" | awk -v edges="$edges" '
  /input contains a loop/ { ++loop; next }
  { sub(/^tsort: /, ""); in_loop[loop, $0] = 1; names[loop] = names[loop] " " $0 }
  END {
    for (l = 1; l <= loop; ++l) {
      if (names[l] in shown) continue  # tsort may name a loop twice
      shown[names[l]] = 1
      print "loop:" names[l]
      while ((getline line < edges) > 0) {
        split(line, e, " ")
        if (in_loop[l, e[1]] && in_loop[l, e[2]]) print "  " e[1] " -> " e[2] ": " e[3]
      }
      close(edges)
    }
  }' | c++filt
exit 1
