// Benchmark of the sheet editor's steps 2 and 3 in chromium (a paint is a browser's work: the
// DOM, the style and the layout). Builds the bench page from the interface's sources, serves it
// before the built interface (which supplies the style sheets), and prints the medians and their
// ratios to the floor measured in the same run. Target: at most 3.
// Run: cd ui && node tests/bench/editeur.bench.mjs   (after the interface is built)
import { mesurerDansChromium, ms, ratio } from './banc-chromium.mjs';

const r = await mesurerDansChromium('editeur', { delai: 120000, attente: 'load' });
console.log(
  [
    `feuille de ${r.lignes} lignes, ${r.competences} compétences montrées à l'étape 2, ${r.fiches} évaluations enregistrées de la promotion`,
    `étape 2 : plancher ${ms(r.f2)} · peinture ${ms(r.p2)} (ratio ${ratio(r.p2, r.f2)}) · après une case cochée ${ms(r.r2)} (ratio ${ratio(r.r2, r.f2)})`,
    `étape 3 : plancher ${ms(r.f3)} · peinture ${ms(r.p3)} (ratio ${ratio(r.p3, r.f3)}) · après une frappe ${ms(r.r3)} (ratio ${ratio(r.r3, r.f3)})`,
    'objectif : ratio ≤ 3',
  ].join('\n'),
);
