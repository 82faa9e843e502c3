#!/usr/bin/env bash
# Runs the benchmarks; each prints its figures against a floor measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-bench}
export GSETTINGS_BACKEND=memory

echo "==== Démarrage ===="
python3 scripts/banc_demarrage.py "$BUILD"
