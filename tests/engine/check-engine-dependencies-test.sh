#!/usr/bin/env bash
# The engine's dependency check fails on two sources that call each other and
# passes a chain of three. Usage:
#   check-engine-dependencies-test.sh <repo> <scratch dir> <C++ compiler> <ar>
set -euo pipefail
repo=$1
scratch=$2
cxx=$3
ar=$4
rm -rf "$scratch"
mkdir -p "$scratch"
cd "$scratch"

archive() {  # archive <name> <source>... : each source compiled into one member
  local name=$1
  shift
  for source in "$@"; do "$cxx" -c "$source" -o "${source%.cpp}.cpp.o"; done
  "$ar" rcs "$name" "${@/%.cpp/.cpp.o}"
}

echo 'int low(int v) { return v + 1; }' > low.cpp
echo 'int low(int); int middle(int v) { return low(v) * 2; }' > middle.cpp
echo 'int middle(int); int top(int v) { return middle(v) - 3; }' > top.cpp
archive chain.a low.cpp middle.cpp top.cpp

echo 'int pong(int); int ping(int v) { return v > 0 ? pong(v - 1) : 0; }' > ping.cpp
echo 'int ping(int); int pong(int v) { return v > 0 ? ping(v - 1) : 1; }' > pong.cpp
archive circle.a low.cpp ping.cpp pong.cpp

status=0
if ! "$repo/tools/check-engine-dependencies.sh" chain.a; then echo "FAIL: a chain was refused"; status=1; fi
if output=$("$repo/tools/check-engine-dependencies.sh" circle.a); then
  echo "FAIL: a circle passed"
  status=1
elif ! grep -q "ping.cpp -> pong.cpp: pong(int)" <<< "$output"; then
  echo "FAIL: the circle's report names no closing call:"
  echo "$output"
  status=1
fi
exit $status
