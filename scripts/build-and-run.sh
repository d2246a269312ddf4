#!/bin/sh
# Builds the program and starts the first edition ("second" as argument for the
# second edition); its link server serves the simulated ECU on port 0.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
if [ "${1:-first}" = "second" ]; then
  exec build/stage/TorvinQMX/bin/TorvinQMX
fi
exec build/stage/TorvinOBD/bin/TorvinOBD
