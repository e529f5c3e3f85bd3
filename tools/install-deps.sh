#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Idempotent: packages that dpkg already reports installed are skipped, and
# apt-get update runs only when something is missing.
set -euo pipefail

packages=(
  # build
  cmake g++ pkg-config make patch
  juce-modules-source
  libfftw3-dev libresample1-dev libbz2-dev libmysofa-dev libmysofa1
  # tests
  googletest libgtest-dev libgmock-dev
  xvfb xauth libgl1-mesa-dri mesa-utils fonts-dejavu-core strace
  clang libclang-rt-14-dev clang-format
  # benchmarks
  libzita-convolver-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
