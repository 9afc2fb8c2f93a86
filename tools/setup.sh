#!/usr/bin/env bash
# Installs what is missing, builds, and then either starts car or runs every
# test. Usage: bash tools/setup.sh run | test
set -euo pipefail

cd "$(dirname "$0")/.."
mode=${1:-run}

packages=(cmake g++ make pkg-config libsdl1.2-dev libsdl-image1.2-dev libode-dev
  libglu1-mesa-dev libgl1-mesa-dri libcli11-dev)
if [ "$mode" = test ]; then
  packages+=(libgtest-dev libbenchmark-dev libpng-dev xvfb xauth xdotool x11-utils locales
    libcairo2-dev libtinyxml2-dev libpugixml-dev dpkg-dev file lintian man-db)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi

jobs=$(nproc)
case "$mode" in
  run)
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCAR_TESTS=OFF -DCAR_BENCHMARKS=OFF >/dev/null
    cmake --build build --target car -j "$jobs"
    exec build/car/car
    ;;
  test)
    # The number conversions are tested under a locale with a decimal comma.
    if ! locale -a | grep -qx 'de_DE.utf8'; then
      sudo=""
      [ "$(id -u)" -eq 0 ] || sudo=sudo
      $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
    fi
    cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build-test -j "$jobs"
    # GL and end-to-end tests need an X display: give them a virtual one.
    xvfb-run -a -s "-screen 0 1024x768x24 -noreset" \
      ctest --test-dir build-test --output-on-failure -j "$jobs"
    ;;
  *)
    echo "usage: bash tools/setup.sh run | test" >&2
    exit 2
    ;;
esac
