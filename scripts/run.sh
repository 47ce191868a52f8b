#!/usr/bin/env bash
# Builds everything and runs the program's main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset default
cmake --build --preset default
# Writes a full logger's worth of records to CSV and reports how fast that goes.
build/bin/kx470-bench --benchmark_filter='BM_WriteCsvFile/'
