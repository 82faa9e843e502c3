#!/usr/bin/env bash
# Runs the benchmarks; each prints its figures against a floor measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-bench}
export GSETTINGS_BACKEND=memory

echo "==== Démarrage ===="
python3 scripts/banc_demarrage.py "$BUILD"

echo "==== Chargement de l'espace de travail (8 mentions, 40 promotions, 2 000 fiches) ===="
(cd ui && npx vitest bench --run tests/bench/chargement.bench.ts)

echo "==== Frappe dans le brouillon avec 2 000 fiches enregistrées ===="
(cd ui && npx vitest bench --run tests/bench/frappe.bench.ts)

echo "==== Chargement de l'exemple (4 mentions, 16 promotions, ~160 évaluations) sur un espace neuf ===="
(cd ui && node tests/bench/exemple.bench.mjs)

echo "==== Éditeur d'évaluation : étapes 2 et 3 d'une feuille de 40 lignes, dans chromium ===="
(cd ui && node tests/bench/editeur.bench.mjs)

echo "==== Mes évaluations (2 000 fiches) et grille de l'étape 4 (35 élèves × 12 lignes), dans chromium ===="
(cd ui && node tests/bench/evaluations.bench.mjs)

echo "==== Progression : vues promotion et élève d'une promotion de 35 élèves (30 évaluations), dans chromium ===="
(cd ui && node tests/bench/progression.bench.mjs)

echo "==== Explorateur du référentiel : carte radiale et tableau compétences × semestres, référentiel par défaut et ×4, dans chromium ===="
(cd ui && node tests/bench/referentiel.bench.mjs)

echo "==== Export tableur : restitutions de 35 élèves en .xlsx et .ods, contre SheetJS écrivant les mêmes valeurs ===="
(cd ui && node tests/bench/tableurs.bench.mjs)

echo "==== Documents texte : restitutions de 35 élèves × 12 lignes en .docx et .odt, contre JSZip des mêmes parties ===="
(cd ui && node tests/bench/textes.bench.mjs)

echo "==== Coffre : ouverture, enregistrement, aller-retour du canal, mémoire ===="
"$BUILD"/bench_coffre --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
