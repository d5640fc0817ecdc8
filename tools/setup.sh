#!/usr/bin/env bash
# Installs what the project needs to build and test on Debian 12.
set -euo pipefail
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake ninja-build pkg-config \
  qt6-base-dev libgl-dev libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev \
  mdbtools xvfb xauth xdotool fonts-dejavu-core \
  clang-14 libclang-rt-14-dev \
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 \
  g++-multilib qemu-user-static >/dev/null
