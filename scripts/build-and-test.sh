#!/bin/sh
# Builds everything with warnings on and runs every test, as many at a time
# as the machine has cores.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
ctest --test-dir build --output-on-failure --timeout 300 -j "$(nproc)"
