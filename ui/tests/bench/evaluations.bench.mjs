// Benchmark of "Mes évaluations" (2,000 saved sheets) and of step 4's grid (35 students, 12 lines)
// in chromium, against a bare render of the same rows' text measured in the same run, and of one
// gauge keystroke (stored, saved, repainted). Targets: list and grid ratios at most 3, a keystroke
// at most 16 ms. Run: cd ui && node tests/bench/evaluations.bench.mjs   (after the interface is built)
import { build } from 'vite';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { INTERFACE, lancerChromium, servir } from '../navigateur/serveur.mjs';

const sortie = await mkdtemp(join(tmpdir(), 'zelmo-banc-evaluations-'));
let serveur;
let navigateur;
try {
  await build({
    root: fileURLToPath(new URL('./evaluations/', import.meta.url)),
    configFile: fileURLToPath(new URL('../../vite.config.ts', import.meta.url)),
    logLevel: 'warn',
    build: { outDir: sortie, emptyOutDir: true },
  });
  serveur = await servir([sortie, INTERFACE]);
  navigateur = await lancerChromium();
  const page = await navigateur.newPage({ viewport: { width: 1280, height: 900 } });
  const erreurs = [];
  page.on('pageerror', (e) => erreurs.push(e.message));
  await page.goto(serveur.adresse, { waitUntil: 'commit' });
  await page.waitForFunction(() => 'resultatsBanc' in window, null, { timeout: 300000 }).catch(() => {});
  const r = await page.evaluate(() => window.resultatsBanc);
  if (!r) throw new Error(`le banc n'a rien mesuré : ${erreurs.join(' ; ')}`);
  const ms = (x) => `${x.toFixed(2)} ms`;
  const ratio = (x, plancher) => (x / plancher).toFixed(2);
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
} finally {
  await navigateur?.close();
  serveur?.fermer();
  await rm(sortie, { recursive: true, force: true });
}
