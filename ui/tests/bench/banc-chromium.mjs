// Shared driver of the chromium benchmarks: builds a bench page folder with the interface's Vite
// settings, serves it beside the built interface, and returns what the page leaves in
// window.resultatsBanc once its measures are done.
import { build } from 'vite';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { INTERFACE, lancerChromium, servir } from '../navigateur/serveur.mjs';

/** Milliseconds and ratios as the benchmarks print them. */
export const ms = (x) => `${x.toFixed(2)} ms`;
export const ratio = (x, plancher) => (x / plancher).toFixed(2);

/** Runs the bench page of the folder `nom` (beside this file) and returns its results. */
export async function mesurerDansChromium(nom, { delai = 300000, attente = 'commit' } = {}) {
  const sortie = await mkdtemp(join(tmpdir(), `zelmo-banc-${nom}-`));
  let serveur;
  let navigateur;
  try {
    await build({
      root: fileURLToPath(new URL(`./${nom}/`, import.meta.url)),
      configFile: fileURLToPath(new URL('../../vite.config.ts', import.meta.url)),
      logLevel: 'warn',
      build: { outDir: sortie, emptyOutDir: true },
    });
    serveur = await servir([sortie, INTERFACE]);
    navigateur = await lancerChromium();
    const page = await navigateur.newPage({ viewport: { width: 1280, height: 900 } });
    const erreurs = [];
    page.on('pageerror', (e) => erreurs.push(e.message));
    // Pages whose measures run while they load are awaited for their first response only.
    await page.goto(serveur.adresse, { waitUntil: attente });
    await page.waitForFunction(() => 'resultatsBanc' in window, null, { timeout: delai }).catch(() => {});
    const r = await page.evaluate(() => window.resultatsBanc);
    if (!r) throw new Error(`le banc n'a rien mesuré : ${erreurs.join(' ; ')}`);
    return r;
  } finally {
    await navigateur?.close();
    serveur?.fermer();
    await rm(sortie, { recursive: true, force: true });
  }
}
