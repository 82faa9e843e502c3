// Benchmark of "Mes évaluations" (2,000 saved sheets) and of step 4's grid (35 students, 12 lines)
// in chromium, against a bare render of the same rows' text measured in the same run, and of one
// gauge keystroke (stored, saved, repainted). Targets: list and grid ratios at most 3, a keystroke
// at most 16 ms. Run: cd ui && node tests/bench/evaluations.bench.mjs   (after the interface is built)
import { mesurerDansChromium, ms, ratio } from './banc-chromium.mjs';

const r = await mesurerDansChromium('evaluations');
console.log(
  [
    `${r.fiches} évaluations enregistrées (${r.montrees} montrées avec les filtres par défaut) ; grille de ${r.eleves} élèves × ${r.lignes} lignes`,
    `liste : plancher ${ms(r.fl)} · peinture ${ms(r.pl)} (ratio ${ratio(r.pl, r.fl)}), dont les règles de chaque ligne ${ms(r.r)}`,
    `grille : plancher ${ms(r.fg)} · peinture ${ms(r.pg)} (ratio ${ratio(r.pg, r.fg)})`,
    `grille sans mise en page ${ms(r.gr)}`,
    `une frappe sur une jauge, enregistrée et repeinte : médiane ${ms(r.k)}`,
    'objectifs : ratios ≤ 3 ; frappe ≤ 16 ms',
  ].join('\n'),
);
