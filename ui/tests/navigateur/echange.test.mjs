// The exchange between two workspaces in chromium: a teacher loads the example, sends two sheets and
// the framework in a plain file, then the same sheets with their students in a protected one; two
// fresh workspaces receive them, through the welcome panel and the header button, and apply them.
// The file commands are answered by the bench's scripted channel; the stored records are read from
// the bench's stand-in vault. axe-core runs on every dialog and on the welcome panel.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { servirBanc } from './serveur.mjs';
import { problemesAxe } from './outils-page.mjs';

let serveur;
let navigateur;
servirBanc((s, n) => {
  serveur = s;
  navigateur = n;
});

/** A workspace of its own (a tab with its own session storage), booted as the user `nom`. */
async function espace(nom) {
  const contexte = await navigateur.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await contexte.newPage();
  const erreurs = [];
  page.on('pageerror', (e) => erreurs.push(e.message));
  page.on('console', (m) => m.type() === 'error' && erreurs.push(m.text()));
  const demarrer = async () => {
    await page.waitForFunction(() => document.documentElement.dataset.banc === 'pret');
    await page.evaluate((n) => window.banc.espaceComplet(n), nom);
    await page.waitForFunction(() => document.documentElement.dataset.espaceBanc === 'pret');
  };
  await page.goto(serveur.adresse);
  await demarrer();
  return {
    page,
    erreurs,
    /** After a wholesale replacement the page reloads: boot again on the written entries. */
    async apresRechargement() {
      await page.waitForEvent('load');
      await demarrer();
    },
    coffre: () => page.evaluate(() => JSON.parse(sessionStorage.getItem('banc.coffre') ?? '{}')),
    fermer: () => contexte.close(),
  };
}

const titre = (page) => page.locator('.echange-boite h2').last().textContent();
const lire = (entrees, cle) => (entrees[cle] === undefined ? undefined : JSON.parse(entrees[cle]));

async function sansProblemeAxe(page, ou) {
  assert.deepEqual(await problemesAxe(page), [], ou);
}

/** Waits until the stand-in vault holds what the page's store holds (the saver writes after 50 ms). */
async function ecrit(e, cle, predicat) {
  for (let i = 0; i < 100; i++) {
    const v = lire(await e.coffre(), cle);
    if (predicat(v)) return v;
    await e.page.waitForTimeout(50);
  }
  assert.fail(`${cle} n'a pas été écrit comme attendu`);
}

test('send plain and protected files, receive each into a fresh workspace, apply, and find the records stored', async () => {
  const ana = await espace('Ana Lopez');
  const p = ana.page;
  // An empty start: the welcome panel, first in the main area; gone once the example is loaded.
  assert.equal(await p.evaluate(() => document.querySelector('main').firstElementChild?.className), 'accueil-vide');
  await sansProblemeAxe(p, 'panneau d’accueil');
  await p.click('#bDemo2');
  await p.waitForSelector('.accueil-vide', { state: 'detached' });
  const fichesAna = await ecrit(ana, 'dnmade.fiches', (f) => Array.isArray(f) && f.length >= 2);
  const [f1, f2] = fichesAna;

  // The choice, then sending.
  assert.equal(await p.getAttribute('#bouton-echange', 'title'), 'Vous êtes identifié·e comme Ana Lopez');
  await p.click('#bouton-echange');
  assert.equal(await titre(p), "Échanger avec d'autres enseignants");
  await sansProblemeAxe(p, 'choix');
  await p.click('.echange-choix [data-role=envoyer]');
  await p.waitForFunction(() => document.querySelector('.echange-boite h2')?.textContent === 'Envoyer des évaluations et des référentiels');
  const envoi = p.locator('.echange-boite');
  await envoi.locator('.echange-ligne[data-diplome] input').first().check();
  await envoi.locator(`.echange-ligne[data-fiche="${f1.id}"] input`).check();
  await envoi.locator(`.echange-ligne[data-fiche="${f2.id}"] input`).check();
  assert.equal(await envoi.locator('[data-role=creer]').textContent(), 'Créer le fichier (3)');
  await envoi.locator('[data-role=eleves]').check();
  await sansProblemeAxe(p, 'envoi');
  await envoi.locator('[data-role=eleves]').uncheck();
  await envoi.locator('[data-role=creer]').click();
  await p.waitForSelector('.echange-boite', { state: 'detached' });
  const simple = await p.evaluate(() => sessionStorage.getItem('banc.fichier'));
  assert.deepEqual(JSON.parse(simple).evaluations.map((e) => [e.modele.id, e.donneesEleves]), [[f1.id, null], [f2.id, null]]);

  // The same sheets with their students: sealed under a password typed twice.
  await p.click('#bouton-echange');
  await p.click('.echange-choix [data-role=envoyer]');
  await envoi.locator('.echange-ligne[data-diplome] input').first().check();
  await envoi.locator(`.echange-ligne[data-fiche="${f1.id}"] input`).check();
  await envoi.locator(`.echange-ligne[data-fiche="${f2.id}"] input`).check();
  await envoi.locator('[data-role=eleves]').check();
  await envoi.locator('input[name=mdp]').fill('court');
  await envoi.locator('input[name=confirmation]').fill('court');
  await envoi.locator('[data-role=creer]').click();
  await p.waitForFunction(() => !document.querySelector('.echange-boite .echange-erreur').hidden);
  await envoi.locator('input[name=mdp]').fill('secret partagé');
  await envoi.locator('input[name=confirmation]').fill('secret partagé');
  await envoi.locator('[data-role=creer]').click();
  await p.waitForSelector('.echange-boite', { state: 'detached' });
  const protege = await p.evaluate(() => sessionStorage.getItem('banc.fichier'));
  assert.equal(JSON.parse(protege).format, 'zelmo-coffre');
  const vaultAna = await ana.coffre();

  // A fresh workspace receives the plain file from its welcome panel.
  const ben = await espace('Ben Roy');
  const q = ben.page;
  await q.evaluate((t) => sessionStorage.setItem('banc.aOuvrir', t), simple);
  await q.click('.accueil-vide [data-role=recevoir]');
  await q.waitForFunction(() => document.querySelector('.echange-boite h2')?.textContent === 'Ce que ce fichier changerait');
  assert.equal(await q.locator('.echange-zone > p').first().textContent(), `Fichier créé par Ana Lopez le ${await q.evaluate((l) => {
    const d = new Date(l);
    const deux = (n) => String(n).padStart(2, '0');
    return `${deux(d.getDate())}/${deux(d.getMonth() + 1)}/${d.getFullYear()} ${deux(d.getHours())}:${deux(d.getMinutes())}`;
  }, JSON.parse(simple).creeLe)}.`);
  await sansProblemeAxe(q, 'réception');
  const appliquer = q.locator('.echange-boite [data-role=appliquer]');
  assert.equal(await appliquer.textContent(), 'Appliquer (3)');
  await appliquer.click();
  await ben.apresRechargement();
  const vaultBen = await ben.coffre();
  assert.deepEqual(lire(vaultBen, 'dnmade.fiches').map((f) => [f.id, f.titre, f.res]), [[f1.id, f1.titre, undefined], [f2.id, f2.titre, undefined]]);
  const recordBen = lire(vaultBen, 'dnmade.data');
  const recordAna = lire(vaultAna, 'dnmade.data');
  assert.equal(recordBen.diplomes.length, 1);
  assert.equal(recordBen.diplomes[0].nom, recordAna.diplomes.find((d) => d.id === recordAna.activeDiplome).nom);
  assert.equal(lire(vaultBen, 'zelmo.modifications')[f1.id].par, lire(vaultAna, 'zelmo.modifications')[f1.id]?.par ?? '');
  // A framework received: no more welcome panel.
  assert.equal(await q.locator('.accueil-vide').count(), 0);

  // Another fresh workspace receives the protected file through the header button: the framework
  // creates its diploma, and the results that hang on it come in with the sheets, in one reception.
  const cleo = await espace('Cléo Martin');
  const r = cleo.page;
  await r.evaluate((t) => sessionStorage.setItem('banc.aOuvrir', t), protege);
  await r.click('#bouton-echange');
  await r.click('.echange-choix [data-role=recevoir]');
  await r.waitForFunction(() => document.querySelector('.echange-boite h2')?.textContent === 'Fichier protégé');
  await r.fill('.echange-boite input[type=password]', 'mauvais mot');
  await r.click('.echange-boite button[type=submit]');
  await r.waitForFunction(() => document.querySelector('.echange-boite .echange-erreur')?.textContent === 'Mot de passe ou code de secours incorrect.');
  assert.equal(await titre(r), 'Fichier protégé');
  await sansProblemeAxe(r, 'mot de passe');
  await r.fill('.echange-boite input[type=password]', 'secret partagé');
  await r.click('.echange-boite button[type=submit]');
  await r.waitForFunction(() => document.querySelector('.echange-boite h2')?.textContent === 'Ce que ce fichier changerait');
  // Every tick of the list in the order of its lines: role, line, ticked, disabled.
  const coches = () => r.$$eval('.echange-liste input[type=checkbox]', (l) =>
    l.map((i) => [i.dataset.role ?? 'ligne', i.closest('.echange-ligne').dataset.fiche ?? 'referentiel', i.checked, i.disabled]));
  const toutCoche = [
    ['ligne', 'referentiel', true, false],
    ['ligne', f1.id, true, false],
    ['resultats', f1.id, true, false],
    ['ligne', f2.id, true, false],
    ['resultats', f2.id, true, false],
  ];
  const nonImportables = () => r.locator('.echange-liste .echange-avertissement', { hasText: "Résultats d'élèves non importables" }).count();
  const appliquerCleo = r.locator('.echange-boite [data-role=appliquer]');
  assert.deepEqual(await coches(), toutCoche);
  assert.equal(await nonImportables(), 0);
  assert.equal(await appliquerCleo.textContent(), 'Appliquer (5)');
  await sansProblemeAxe(r, 'réception protégée');
  // Without the framework, no diploma for the results: they are shown as not importable.
  await r.locator('.echange-ligne[data-referentiel] input').uncheck();
  assert.equal(await nonImportables(), 2);
  assert.equal(await appliquerCleo.textContent(), 'Appliquer (2)');
  await r.locator('.echange-ligne[data-referentiel] input').check();
  assert.deepEqual(await coches(), toutCoche);
  assert.equal(await appliquerCleo.textContent(), 'Appliquer (5)');
  await appliquerCleo.click();
  await cleo.apresRechargement();
  const vaultCleo = await cleo.coffre();
  const fichesCleo = lire(vaultCleo, 'dnmade.fiches');
  const promos = lire(vaultCleo, 'dnmade.promos');
  assert.equal(promos.length, 1, 'la promotion des élèves est créée');
  // Every received result is stored, under a student of the created promotion.
  const eleves = new Set(promos[0].liste.map((e) => e.id));
  for (const [i, f] of [f1, f2].entries()) {
    assert.deepEqual(Object.keys(fichesCleo[i].res).sort(), Object.keys(f.res).sort());
    assert.ok(Object.keys(fichesCleo[i].res).every((id) => eleves.has(id)));
    assert.equal(fichesCleo[i].promoId, promos[0].id);
  }

  // The sender's workspace is unchanged by all this.
  assert.deepEqual(await ana.coffre(), vaultAna);
  for (const e of [ana, ben, cleo]) assert.deepEqual(e.erreurs, []);
  await Promise.all([ana.fermer(), ben.fermer(), cleo.fermer()]);
});

test('refusals: nothing to send in a fresh workspace, an unreadable file, and the welcome panel’s address', async () => {
  const e = await espace('Ana Lopez');
  const p = e.page;
  await p.click('.accueil-vide [data-role=telecharger]');
  await p.waitForFunction(() => document.querySelector('.accueil-erreur')?.hidden === false);
  assert.match(await p.textContent('.accueil-erreur'), /^Le navigateur n'a pas pu être ouvert\. Adresse du fichier : https:\/\/.+\.zelmo$/);
  await p.click('#bouton-echange');
  await p.click('.echange-choix [data-role=envoyer]');
  await p.waitForFunction(() => document.querySelector('.echange-boite h2')?.textContent === 'Envoyer');
  assert.equal(await p.textContent('.echange-boite .echange-erreur'), "Vous n'avez encore ni évaluation enregistrée ni référentiel à envoyer.");
  await sansProblemeAxe(p, 'erreur');
  await p.keyboard.press('Escape');
  assert.equal(await p.locator('.echange-boite').count(), 0);
  assert.equal(await p.evaluate(() => document.activeElement?.id), 'bouton-echange');
  await p.evaluate(() => sessionStorage.setItem('banc.aOuvrir', '{"format":"autre","version":1}'));
  await p.click('.accueil-vide [data-role=recevoir]');
  await p.waitForFunction(() => document.querySelector('.echange-boite h2')?.textContent === 'Recevoir');
  assert.equal(await p.textContent('.echange-boite .echange-erreur'), "Ce fichier n'est pas un fichier d'échange ZELMO.");
  await p.click('.echange-boite [data-role=fermer]');
  await p.click('.accueil-vide [data-role=masquer]');
  assert.equal(await p.locator('.accueil-vide').count(), 0);
  assert.deepEqual(e.erreurs, []);
  await e.fermer();
});
