#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers, coverage on
# the whole core) and runs each for FUZZ_SECONDES seconds (default 600; a short run in the tests).
# Usage: scripts/fuzz.sh BUILD_DIR [INTERFACE_DIR]
# Corpora grow in backend/fuzz/corpus-NAME (not committed), seeded from backend/fuzz/graines/NAME.
# Any crash leaves its input in BUILD_DIR/trouvailles and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."

construction=${1:?usage: scripts/fuzz.sh BUILD_DIR [INTERFACE_DIR]}
interface=${2:-$PWD/$construction/interface}
secondes=${FUZZ_SECONDES:-600}
cibles=(analyser canonique dictionnaire lire_texte_protege entete_nom_fichier nettoyer_nom_fichier manifeste_maj)

if [ ! -f "$construction/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$construction" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZELMO_FUZZ=ON -DZELMO_TESTS=OFF -DZELMO_BENCH=OFF -DZELMO_INTERFACE="$interface" \
    -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
fi
cmake --build "$construction" -j"${JOBS:-1}" --target "${cibles[@]/#/fuzz_}"

mkdir -p "$construction/trouvailles"
echec=0
for cible in "${cibles[@]}"; do
  corpus=backend/fuzz/corpus-$cible
  mkdir -p "$corpus"
  echo "fuzz_$cible : $secondes s"
  if ! "$construction/fuzz_$cible" "$corpus" "backend/fuzz/graines/$cible" \
      -max_total_time="$secondes" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$construction/trouvailles/$cible-" -print_final_stats=1 \
      >"$construction/fuzz_$cible.log" 2>&1; then
    echo "ÉCHEC de fuzz_$cible : voir $construction/fuzz_$cible.log et $construction/trouvailles/"
    tail -n 30 "$construction/fuzz_$cible.log"
    echec=1
  else
    grep -E '^stat::number_of_executed_units' "$construction/fuzz_$cible.log" || true
  fi
done
exit $echec
