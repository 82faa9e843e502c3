// The built interface in a plain browser: it boots on its in-memory store, loads the workspace
// script and exposes the bridge, without a single console error.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { servir, lancerChromium, ouvrir } from './serveur.mjs';

let serveur;
let navigateur;
before(async () => {
  serveur = await servir();
  navigateur = await lancerChromium();
});
after(async () => {
  await navigateur?.close();
  serveur?.fermer();
});

test('the page boots outside the shell and loads the workspace layer', async () => {
  const { page, erreurs } = await ouvrir(navigateur, serveur.adresse);
  await page.waitForFunction(() => document.documentElement.dataset.espaceTravail === 'pret');
  const etat = await page.evaluate(() => ({
    ferme: document.documentElement.classList.contains('coffre-ferme'),
    stockage: ['getItem', 'setItem', 'removeItem'].map((m) => typeof window.zelmoPont?.stockage?.[m]),
    save: typeof window.zelmoPont?.telechargements?.save,
    xlsx: typeof window.XLSX?.utils?.book_new,
    zip: typeof window.JSZip,
    alerte: document.querySelector('[role=alert]')?.textContent ?? null,
    entete: getComputedStyle(document.querySelector('header.bar')).display,
  }));
  assert.deepEqual(etat, {
    ferme: false,
    stockage: ['function', 'function', 'function'],
    save: 'function',
    xlsx: 'function',
    zip: 'function',
    alerte: null,
    entete: 'flex',
  });
  // The three families load from the page's own files.
  const polices = await page.evaluate(async () =>
    Promise.all(['16px "Public Sans"', '800 16px "Bricolage Grotesque"', '16px "IBM Plex Mono"'].map(
      async (p) => (await document.fonts.load(p, 'Évaluation')).length)));
  assert.ok(polices.every((n) => n > 0), `polices chargées : ${polices}`);
  assert.deepEqual(erreurs, []);
  await page.close();
});

test('nothing survives a reload outside the shell', async () => {
  const { page, erreurs } = await ouvrir(navigateur, serveur.adresse);
  await page.waitForFunction(() => window.zelmoPont);
  await page.evaluate(() => window.zelmoPont.stockage.setItem('dnmade.essai', 'x'));
  await page.reload();
  await page.waitForFunction(() => window.zelmoPont);
  assert.equal(await page.evaluate(() => window.zelmoPont.stockage.getItem('dnmade.essai')), null);
  assert.deepEqual(erreurs, []);
  await page.close();
});

test('a fresh start writes one workspace record with the single diploma "Diplôme"', async () => {
  const { page, erreurs } = await ouvrir(navigateur, serveur.adresse);
  await page.waitForFunction(() => document.documentElement.dataset.espaceTravail === 'pret');
  const data = await page.evaluate(() => JSON.parse(window.zelmoPont.stockage.getItem('dnmade.data')));
  assert.deepEqual(data.diplomes.map((d) => [d.id, d.nom]), [['d0', 'Diplôme']]);
  assert.equal(data.activeDiplome, 'd0');
  for (const vue of ['ues', 'ecs', 'blocs', 'competences', '_viewOf']) assert.equal(vue in data, false, vue);
  assert.deepEqual(erreurs, []);
  await page.close();
});
