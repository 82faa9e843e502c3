// Benchmark of the framework explorer in chromium: the radial map and the largest table
// ("compétences × semestres") painted for the default framework and one four times its size,
// against a bare render of the same elements' text measured in the same run. Target: at most 3;
// the growth from one size to the other shows how the cost scales.
// Run: cd ui && node tests/bench/referentiel.bench.mjs   (after the interface is built)
import { build } from 'vite';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { INTERFACE, lancerChromium, servir } from '../navigateur/serveur.mjs';

const sortie = await mkdtemp(join(tmpdir(), 'zelmo-banc-referentiel-'));
let serveur;
let navigateur;
try {
  await build({
    root: fileURLToPath(new URL('./referentiel/', import.meta.url)),
    configFile: fileURLToPath(new URL('../../vite.config.ts', import.meta.url)),
    logLevel: 'warn',
    build: { outDir: sortie, emptyOutDir: true },
  });
  serveur = await servir([sortie, INTERFACE]);
  navigateur = await lancerChromium();
  const page = await navigateur.newPage({ viewport: { width: 1280, height: 900 } });
  const erreurs = [];
  page.on('pageerror', (e) => erreurs.push(e.message));
  // The measures run while the page loads: wait for the first response only.
  await page.goto(serveur.adresse, { waitUntil: 'commit' });
  await page.waitForFunction(() => 'resultatsBanc' in window, null, { timeout: 180000 }).catch(() => {});
  const r = await page.evaluate(() => window.resultatsBanc);
  if (!r) throw new Error(`le banc n'a rien mesuré : ${erreurs.join(' ; ')}`);
  const ms = (x) => `${x.toFixed(2)} ms`;
  const ratio = (x, plancher) => (x / plancher).toFixed(2);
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
} finally {
  await navigateur?.close();
  serveur?.fermer();
  await rm(sortie, { recursive: true, force: true });
}
