// The tab "Paramètres" in the built interface, with the keyboard alone: the module switches and
// their dependency, a new default scale and the former one deactivated while an evaluation uses it,
// custom labels, a custom name for the formulation field; axe-core on the tab; everything found
// again in a workspace started from the stored entries, and the deactivated scale kept by the sheet.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { servir, lancerChromium, ouvrir } from './serveur.mjs';
import { allerA, avecEntrees, pret, problemesAxe, rapport } from './outils-page.mjs';

let serveur;
let navigateur;
before(async () => {
  [serveur, navigateur] = await Promise.all([servir(), lancerChromium()]);
});
after(async () => {
  await navigateur?.close();
  serveur?.fermer();
});

const FICHE = {
  id: 'f1', titre: 'Assise pliante', consignes: '', livrables: [], classes: [], classe: '', promoId: '', semestre: 'S1', date: '2025-10-06',
  profs: [], prof: '', ues: [], ecCodes: [], compCode: '', items: [], ops: [], preset: 'maitrise',
  niveaux: ['Insuffisant', 'Fragile', 'Satisfaisant', 'Très bonne maîtrise'], opts: { crit: true, obs: true, coef: false },
  eleves: '', eleveIds: [], res: {}, suivi: { saisie: '2025-10-06' },
};

const interrupteurs = (page, prefixe) =>
  page.evaluate((p) => [...document.querySelectorAll(`[role=switch][id^=${p}]`)].map((b) => [b.id, b.getAttribute('aria-checked'), b.disabled]), prefixe);

async function ouvrirReglages(entrees) {
  const { page, erreurs } = await ouvrir(navigateur, 'about:blank');
  await page.setViewportSize({ width: 1280, height: 900 });
  await avecEntrees(page, entrees);
  await page.goto(serveur.adresse);
  await pret(page);
  // The tab list is one stop: its selected tab, then the arrows.
  await allerA(page, '#tabs [aria-selected=true]');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await page.evaluate(() => document.activeElement?.id), 't-set');
  return { page, erreurs };
}

async function appuyer(page, sel, touche = 'Space') {
  await allerA(page, sel);
  await page.keyboard.press(touche);
}

async function choisir(page, sel, libelle) {
  await allerA(page, sel);
  const [courant, cible] = await page.evaluate(([s, l]) => {
    const el = document.querySelector(s);
    return [el.selectedIndex, [...el.options].findIndex((o) => o.textContent.trim() === l)];
  }, [sel, libelle]);
  assert.ok(cible >= 0, `option « ${libelle} » absente de ${sel}`);
  for (let i = courant; i < cible; i++) await page.keyboard.press('ArrowDown');
  for (let i = courant; i > cible; i--) await page.keyboard.press('ArrowUp');
}

test('settings changed with the keyboard alone are stored, read the same after a restart, and leave the sheet its scale', async () => {
  const { page, erreurs } = await ouvrirReglages({ 'dnmade.fiches': JSON.stringify([FICHE]) });
  const clics = [];
  await page.exposeFunction('noterClic', (x) => clics.push(x));
  await page.evaluate(() => document.addEventListener('mousedown', (e) => window.noterClic(e.target?.id ?? '?'), true));
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#v-set h2')].map((h) => h.textContent)),
    ["Modules de l'application", 'Données des élèves', "Échelles d'évaluation", 'Exemple', 'Vocabulaire']);

  // Modules: "Niveaux DN MADE" waits for "Élèves", and goes with it.
  assert.deepEqual(await interrupteurs(page, 'mod-'), [['mod-base', 'true', true], ['mod-eleves', 'false', false], ['mod-dn', 'false', true]]);
  await appuyer(page, '#mod-eleves');
  await rapport(page, 'Élèves : activé');
  await appuyer(page, '#mod-dn', 'Enter');
  await rapport(page, 'Niveaux DN MADE : activé');
  await appuyer(page, '#mod-eleves');
  await rapport(page, 'Élèves : désactivé. Niveaux DN MADE désactivé aussi : il nécessite le module Élèves.');
  assert.deepEqual(await interrupteurs(page, 'mod-'), [['mod-base', 'true', true], ['mod-eleves', 'false', false], ['mod-dn', 'false', true]]);
  await appuyer(page, '#mod-eleves');
  await rapport(page, 'Élèves : activé');

  // Scales: "Degrés d'acquisition" activated and made the default (arrows in the radio group), then
  // "Niveaux de maîtrise", which the begun sheet uses, deactivated.
  await appuyer(page, '#ech-acq');
  await allerA(page, 'input[name=ech-defaut]:checked');
  await page.keyboard.press('ArrowDown');
  await rapport(page, "Échelle par défaut : Degrés d'acquisition");
  await appuyer(page, '#ech-maitrise');
  assert.equal(await page.textContent('#ech-usage-maitrise'), 'Désactivée, encore utilisée par une évaluation, qui la garde.');
  // The custom scale, activated, its labels typed and committed with Enter.
  await appuyer(page, '#ech-libre');
  await allerA(page, '#ech-libre-niveaux');
  await page.keyboard.type('Découvert / Pratiqué /  / Maîtrisé');
  await page.keyboard.press('Enter');
  assert.equal(await page.inputValue('#ech-libre-niveaux'), 'Découvert / Pratiqué / Maîtrisé');

  // Vocabulary: "Autre…" opens "Nom personnalisé", stored as typed.
  await choisir(page, '#voc-choix', 'Autre…');
  await allerA(page, '#voc-perso');
  await page.keyboard.type('Attendu du jury');

  const problemes = await problemesAxe(page);
  assert.deepEqual(problemes, []);

  const entrees = await page.evaluate(() =>
    Object.fromEntries(['dnmade.modules', 'dnmade.echelles', 'dnmade.prefs', 'dnmade.fiches'].map((k) => [k, window.zelmoPont.stockage.getItem(k)])));
  assert.deepEqual(JSON.parse(entrees['dnmade.echelles']), { actifs: ['acq', 'libre'], def: 'acq', libre: ['Découvert', 'Pratiqué', 'Maîtrisé'] });
  assert.deepEqual(JSON.parse(entrees['dnmade.prefs']), { critLabel: 'Attendu du jury' });
  assert.deepEqual(JSON.parse(entrees['dnmade.modules']), { base: true, eleves: true, dn: false, ec: true, consignes: true, fiches: true, referentiel: true });
  assert.deepEqual(clics, [], 'aucun clic de souris');
  assert.deepEqual(erreurs, []);
  await page.close();

  // A workspace started again from those entries.
  const suite = await ouvrirReglages(entrees);
  const p2 = suite.page;
  assert.deepEqual(await interrupteurs(p2, 'mod-'), [['mod-base', 'true', true], ['mod-eleves', 'true', false], ['mod-dn', 'false', false]]);
  assert.deepEqual(await interrupteurs(p2, 'ech-'), [
    ['ech-maitrise', 'false', false], ['ech-acq', 'true', true], ['ech-note', 'false', false], ['ech-libre', 'true', false],
  ]);
  assert.equal(await p2.isChecked('#ech-def-acq'), true);
  assert.equal(await p2.inputValue('#ech-libre-niveaux'), 'Découvert / Pratiqué / Maîtrisé');
  assert.deepEqual([await p2.inputValue('#voc-choix'), await p2.inputValue('#voc-perso')], ['', 'Attendu du jury']);
  assert.equal(await p2.textContent('#ech-usage-maitrise'), 'Désactivée, encore utilisée par une évaluation, qui la garde.');

  // The saved sheet, opened from the list, keeps its deactivated scale, offered beside the active ones.
  await allerA(p2, '#tabs [aria-selected=true]');
  await p2.keyboard.press('Home');
  await allerA(p2, '#fiche-f1');
  await p2.keyboard.press('Enter');
  await p2.waitForSelector('#ed-echelle');
  assert.deepEqual(await p2.evaluate(() => [...document.querySelector('#ed-echelle').options].map((o) => [o.textContent, o.selected])), [
    ['Niveaux de maîtrise — désactivée', true], ["Degrés d'acquisition (par défaut)", false], ['Personnalisé', false],
  ]);
  assert.deepEqual(suite.erreurs, []);
  await p2.close();
});
