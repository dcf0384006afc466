#!/usr/bin/env bash
# Installs the Debian packages that the build, the programs and the tests need.
# A warm machine pays one dpkg query: nothing is downloaded when all are present.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev qt6-declarative-dev
  libzip-dev libgtest-dev
  libbenchmark-dev locales p7zip-full unzip
  libxcb1-dev xvfb xauth openbox x11-utils xdotool fonts-dejavu-core fonts-liberation2
  clang-14 libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" 2>/dev/null | grep -q '^Status: install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
