#!/bin/sh
# Builds Orlekin and runs the tour: a script that walks through the library with the host tool.
# The registry and the library's files go to build/tour, so no root rights are needed to run it.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build --target orlekin_host
tour=build/tour
rm -rf "$tour"
mkdir -p "$tour/host" "$tour/profile"
export ORLEKIN_REGISTRY_DIR="$PWD/$tour/registry" ORLEKIN_HOST_DIR="$PWD/$tour/host/" \
       ORLEKIN_PROFILE_DIR="$PWD/$tour/profile" ORLEKIN_UI="${ORLEKIN_UI:-headless}"
build/bin/orlekin register
build/bin/orlekin run --frame examples/tour.orl
