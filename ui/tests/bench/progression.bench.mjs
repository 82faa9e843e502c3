// Benchmark of "Progression" in chromium: the promotion view and the student view of a promotion of
// 35 students with 30 saved sheets, each against a floor measured in the same run: JSON.parse of
// the stored sheets plus a bare render of the same rows' text. Target: each ratio at most 3.
// Run: cd ui && node tests/bench/progression.bench.mjs
import { build } from 'vite';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { INTERFACE, lancerChromium, servir } from '../navigateur/serveur.mjs';

const sortie = await mkdtemp(join(tmpdir(), 'zelmo-banc-progression-'));
let serveur;
let navigateur;
try {
  await build({
    root: fileURLToPath(new URL('./progression/', import.meta.url)),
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
      `${r.eleves} élèves, ${r.fiches} évaluations enregistrées ; vue promotion : ${r.competences} compétences du S3 ; vue élève : ${r.evaluations} évaluations du S3, ${r.lignesEleve} compétences suivies`,
      `vue promotion : plancher ${ms(r.fp)} · peinture ${ms(r.pp)} (ratio ${ratio(r.pp, r.fp)}), dont les règles ${ms(r.rp)}`,
      `vue élève : plancher ${ms(r.fe)} · peinture ${ms(r.pe)} (ratio ${ratio(r.pe, r.fe)}), dont les règles ${ms(r.re)}`,
      'objectif : ratios ≤ 3',
    ].join('\n'),
  );
} finally {
  await navigateur?.close();
  serveur?.fermer();
  await rm(sortie, { recursive: true, force: true });
}
