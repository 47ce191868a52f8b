#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything, then downloads a virtual logger's records into a CSV file with kx470-cli,
# exactly as from a real logger (the protocol's pauses included, a few seconds).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset default
cmake --build --preset default

output="$PWD/build/virtual-logger.csv"
build/bin/kx470-cli download --force --virtual=5000 "$output"
echo "The CSV file is at $output"
echo "Start the window with build/bin/kx470 (a real logger) or build/bin/kx470-demo (the virtual one)."
