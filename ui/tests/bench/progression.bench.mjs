// Benchmark of "Progression" in chromium: the promotion view and the student view of a promotion of
// 35 students with 30 saved sheets, each against a floor measured in the same run: JSON.parse of
// the stored sheets plus a bare render of the same rows' text. Target: each ratio at most 3.
// Run: cd ui && node tests/bench/progression.bench.mjs
import { mesurerDansChromium, ms, ratio } from './banc-chromium.mjs';

const r = await mesurerDansChromium('progression');
console.log(
  [
    `${r.eleves} élèves, ${r.fiches} évaluations enregistrées ; vue promotion : ${r.competences} compétences du S3 ; vue élève : ${r.evaluations} évaluations du S3, ${r.lignesEleve} compétences suivies`,
    `vue promotion : plancher ${ms(r.fp)} · peinture ${ms(r.pp)} (ratio ${ratio(r.pp, r.fp)}), dont les règles ${ms(r.rp)}`,
    `vue élève : plancher ${ms(r.fe)} · peinture ${ms(r.pe)} (ratio ${ratio(r.pe, r.fe)}), dont les règles ${ms(r.re)}`,
    'objectif : ratios ≤ 3',
  ].join('\n'),
);
