// Benchmark of the framework explorer in chromium: the radial map and the largest table
// ("compétences × semestres") painted for the default framework and one four times its size,
// against a bare render of the same elements' text measured in the same run. Target: at most 3;
// the growth from one size to the other shows how the cost scales.
// Run: cd ui && node tests/bench/referentiel.bench.mjs   (after the interface is built)
import { mesurerDansChromium, ms, ratio } from './banc-chromium.mjs';

const r = await mesurerDansChromium('referentiel', { delai: 180000 });
const ligne = (nom, x) =>
  `${nom} : carte radiale (${x.segments} éléments) plancher ${ms(x.fr)} · peinture ${ms(x.pr)} (ratio ${ratio(x.pr, x.fr)}) · ` +
  `tableau compétences × semestres (${x.lignes} lignes) plancher ${ms(x.ft)} · peinture ${ms(x.pt)} (ratio ${ratio(x.pt, x.ft)})`;
console.log(
  [
    ligne('référentiel par défaut', r.x1),
    ligne('référentiel ×4', r.x4),
    `croissance ×4 : carte ${ratio(r.x4.pr, r.x1.pr)} · tableau ${ratio(r.x4.pt, r.x1.pt)}`,
    'objectif : ratio ≤ 3',
  ].join('\n'),
);
