#!/usr/bin/env bash
# Runs every test layer, in order of speed; stops at the first failing layer.
# Usage: scripts/tests.sh BUILD_DIR [FUZZ_BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
export ZELMO_BUILD=$PWD/$BUILD
export ZELMO_INTERFACE=$PWD/$BUILD/interface
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1

etape() { printf '\n==== %s ====\n' "$*"; }

etape "Architecture : étages du backend (inclusions)"
python3 scripts/verifier-inclusions.py backend/src

etape "C++ : tests unitaires"
ctest --test-dir "$BUILD" --output-on-failure -j2

etape "Interface : types"
(cd ui && npx tsc --noEmit -p .)

etape "Interface : architecture (imports entre dossiers, règles sans DOM)"
(cd ui && npx depcruise socle coffre espace echange droits exemple demarrage tests --config .dependency-cruiser.cjs --output-type err \
  && npx tsc --noEmit -p tsconfig.regles.json)

etape "Interface : tests unitaires"
(cd ui && npx vitest run)

etape "Navigateur : chromium"
(cd ui && node --test --test-concurrency=1 tests/navigateur/)

etape "Application : programme réel sous Xvfb, piloté par WebKitWebDriver"
node --test --test-concurrency=1 --test-timeout=300000 e2e/

if [ -x scripts/fuzz.sh ] && [ -n "${2:-}" ]; then
  etape "Fuzzing : courte passe"
  FUZZ_SECONDES=${FUZZ_SECONDES_COURT:-10} scripts/fuzz.sh "$2" "$ZELMO_INTERFACE"
fi
printf '\nTous les tests sont passés.\n'
