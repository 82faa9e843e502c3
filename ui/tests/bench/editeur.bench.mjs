// Benchmark of the sheet editor's steps 2 and 3 in chromium (a paint is a browser's work: the
// DOM, the style and the layout). Builds the bench page from the interface's sources, serves it
// before the built interface (which supplies the style sheets), and prints the medians and their
// ratios to the floor measured in the same run. Target: at most 3.
// Run: cd ui && node tests/bench/editeur.bench.mjs   (after the interface is built)
import { build } from 'vite';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { INTERFACE, lancerChromium, servir } from '../navigateur/serveur.mjs';

const sortie = await mkdtemp(join(tmpdir(), 'zelmo-banc-editeur-'));
let serveur;
let navigateur;
try {
  await build({
    root: fileURLToPath(new URL('./editeur/', import.meta.url)),
    configFile: fileURLToPath(new URL('../../vite.config.ts', import.meta.url)),
    logLevel: 'warn',
    build: { outDir: sortie, emptyOutDir: true },
  });
  serveur = await servir([sortie, INTERFACE]);
  navigateur = await lancerChromium();
  const page = await navigateur.newPage({ viewport: { width: 1280, height: 900 } });
  const erreurs = [];
  page.on('pageerror', (e) => erreurs.push(e.message));
  await page.goto(serveur.adresse);
  await page.waitForFunction(() => 'resultatsBanc' in window, null, { timeout: 120000 }).catch(() => {});
  const r = await page.evaluate(() => window.resultatsBanc);
  if (!r) throw new Error(`le banc n'a rien mesuré : ${erreurs.join(' ; ')}`);
  const ms = (x) => `${x.toFixed(2)} ms`;
  const ratio = (x, plancher) => (x / plancher).toFixed(2);
  console.log(
    [
      `feuille de ${r.lignes} lignes, ${r.competences} compétences montrées à l'étape 2, ${r.fiches} évaluations enregistrées de la promotion`,
      `étape 2 : plancher ${ms(r.f2)} · peinture ${ms(r.p2)} (ratio ${ratio(r.p2, r.f2)}) · après une case cochée ${ms(r.r2)} (ratio ${ratio(r.r2, r.f2)})`,
      `étape 3 : plancher ${ms(r.f3)} · peinture ${ms(r.p3)} (ratio ${ratio(r.p3, r.f3)}) · après une frappe ${ms(r.r3)} (ratio ${ratio(r.r3, r.f3)})`,
      'objectif : ratio ≤ 3',
    ].join('\n'),
  );
} finally {
  await navigateur?.close();
  serveur?.fermer();
  await rm(sortie, { recursive: true, force: true });
}
