#!/bin/sh
# Takes the README's picture of the main window again: the test that brings
# the first edition online with the simulated ECU leaves it in a scratch folder.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target ui_shell_tests
pictures=$(mktemp -d)
trap 'rm -rf "$pictures"' EXIT
TORVIN_TEST_PICTURES="$pictures" ctest --test-dir build --output-on-failure \
  -R '^MainWindowOnStandIn\.FirstEditionGoesOnlineWithTheSimulatedEcu$'
cp "$pictures/shell/main_window_online.png" doc/main_window_online.png
