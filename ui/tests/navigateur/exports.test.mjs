// Exports from "Mes évaluations" in the built interface, by keyboard: the row menu's export groups,
// the planned-dates reminder (closed by Escape with the focus back on the menu button, then used),
// the unfinished-evaluation warning, and the workbooks handed to the bridge; axe-core on the open
// menu and on both cards.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { servir, lancerChromium, ouvrir } from './serveur.mjs';
import { allerA, avecEntrees, pret, problemesAxe, rapport, referentielDefaut } from './outils-page.mjs';

const require = createRequire(import.meta.url);
const XLSX = require('xlsx');

let serveur;
let navigateur;
let REF;
before(async () => {
  [serveur, navigateur, REF] = await Promise.all([servir(), lancerChromium(), referentielDefaut()]);
});
after(async () => {
  await navigateur?.close();
  serveur?.fermer();
});

const item = (code) => ({ code, ecs: [], libelle: '', livrables: ['Maquette'], op: '', coef: 1 });
const texte = (page, sel) => page.evaluate((s) => document.querySelector(s)?.textContent.replace(/\s+/g, ' ').trim() ?? null, sel);

test('a blank grid and restitutions exported by keyboard, each behind its card', async () => {
  const d = new Date();
  const Y = d.getMonth() >= 8 ? d.getFullYear() : d.getFullYear() - 1;
  const nom = `DNO-${Y - 1}-${Y + 2}`;
  const fiche = {
    id: 'f1', titre: 'Assise pliante', consignes: 'Une assise pour deux.', livrables: ['Maquette'], classes: [nom], classe: nom, promoId: 'p2',
    semestre: 'S3', date: `${Y}-10-01`, profs: [], prof: 'Claire Fontaine', ues: [], ecCodes: [], compCode: '',
    items: [item('C4.3'), item('C10.3')], ops: [], preset: 'maitrise', niveaux: ['Insuffisant', 'Fragile', 'Satisfaisant', 'Très bonne maîtrise'],
    opts: { crit: true, obs: true, coef: false }, eleves: '', eleveIds: [],
    res: { s1: { n: { 'one:C4.3': 2, 'one:C10.3': 3 }, p: {}, obs: {}, appr: 'Net et précis.' } },
  };
  const { page, erreurs } = await ouvrir(navigateur, 'about:blank');
  await page.setViewportSize({ width: 1280, height: 900 });
  await avecEntrees(page, {
    'dnmade.ref': JSON.stringify(REF),
    'dnmade.modules': JSON.stringify({ eleves: true }),
    'dnmade.promos': JSON.stringify([{ id: 'p2', diplomeId: 'd0', debut: Y - 1, liste: [{ id: 's1', nom: 'Ana Lopez' }, { id: 's2', nom: 'Bruno Petit' }] }]),
    'dnmade.fiches': JSON.stringify([fiche]),
  });
  await page.goto(serveur.adresse);
  await pret(page);
  // Outside the program there is no native dialog: the bridge's saver keeps what it is given.
  await page.evaluate(() => {
    window.__sauves = [];
    window.zelmoPont.telechargements.save = async (demande) => {
      window.__sauves.push({ filename: demande.filename, eleves: demande.eleves, data: Array.from(demande.data) });
    };
  });
  const problemes = {};
  const entree = async (sel) => {
    await allerA(page, '#menu-f1');
    await page.keyboard.press('Enter');
    await allerA(page, sel);
    await page.keyboard.press('Enter');
  };

  await allerA(page, '#menu-f1');
  await page.keyboard.press('Enter');
  assert.deepEqual(await page.$$eval('.menu-liste .groupe-export', (gs) => gs.map((g) => g.getAttribute('aria-labelledby') && document.getElementById(g.getAttribute('aria-labelledby')).textContent)),
    ["L'évaluation · grille vierge", 'Les restitutions · résultats par élève']);
  problemes.menu = await problemesAxe(page);
  await page.keyboard.press('Escape');

  await entree('#export-f1-eval-xlsx');
  await page.waitForSelector('.echange-boite #export-distrib');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'export-distrib');
  assert.equal(await texte(page, '#export-distrib-statut'), '⚠ non renseignée');
  problemes.dates = await problemesAxe(page);
  await page.keyboard.press('Escape');
  assert.equal(await page.$('.echange-fond'), null);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'menu-f1');

  await entree('#export-f1-eval-xlsx');
  await page.waitForSelector('#export-distrib');
  await page.fill('#export-distrib', `${Y + 1}-01-05`);
  assert.equal(await texte(page, '#export-distrib-statut'), `✓ le 05/01/${Y + 1}`);
  await allerA(page, '#export-dates-ok');
  await page.keyboard.press('Enter');
  await rapport(page, `Fichier enregistré : S3 - DNO2 - Assise pliante.xlsx`);
  const [grille] = await page.evaluate(() => window.__sauves);
  assert.equal(grille.eleves, false);
  const wbGrille = XLSX.read(Uint8Array.from(grille.data));
  assert.deepEqual(wbGrille.SheetNames, ['Évaluation', 'Compétences']);
  const paires = XLSX.utils.sheet_to_json(wbGrille.Sheets['Évaluation'], { header: 1, defval: '' });
  assert.deepEqual(paires.find((l) => l[0] === 'Distribution aux élèves').slice(0, 2), ['Distribution aux élèves', `05/01/${Y + 1}`]);

  await entree('#export-f1-rest-ods');
  await page.waitForSelector('#export-quand-meme');
  assert.equal(await texte(page, '.echange-boite p'), "1 élève n'est pas entièrement évalué : Bruno Petit.");
  assert.equal(await page.evaluate(() => document.activeElement.id), 'export-quand-meme');
  problemes.avertissement = await problemesAxe(page);
  await page.keyboard.press('Enter');
  await rapport(page, 'Fichier enregistré : S3 - DNO2 - Assise pliante - restitutions.ods');
  const [, rest] = await page.evaluate(() => window.__sauves);
  assert.equal(rest.eleves, true);
  const wb = XLSX.read(Uint8Array.from(rest.data));
  assert.deepEqual(wb.SheetNames, ['Évaluation', 'Grille classe', 'Compétences']);
  const classe = XLSX.utils.sheet_to_json(wb.Sheets['Grille classe'], { header: 1, defval: '' });
  assert.deepEqual(classe.slice(7, 9).map((l) => l.slice(0, 3)), [['Ana Lopez', 'Satisfaisant', 'Très bonne maîtrise'], ['Bruno Petit', '', '']]);

  assert.deepEqual(Object.entries(problemes).filter(([, p]) => p.length), []);
  assert.deepEqual(erreurs, []);
});
