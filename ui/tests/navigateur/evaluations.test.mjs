// Results and the life of a sheet in the built interface: a promotion's grid entered on the gauges
// with the keyboard (and one level with the pointer), a student marked "Non rendu" then given a
// level, the evaluation finished, handed back to one promotion then both, cancelled, its results
// then the sheet deleted in two clicks each, the list's status following every step; axe-core on
// the list and step 4.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { servir, lancerChromium, ouvrir } from './serveur.mjs';
import { allerA, avecEntrees, pret, problemesAxe, rapport, referentielDefaut } from './outils-page.mjs';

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

const iso = (d) => `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
const item = (code) => ({ code, ecs: [], libelle: '', livrables: [], op: '', coef: 1 });
const stocke = (page, cle) => page.evaluate((k) => JSON.parse(window.zelmoPont.stockage.getItem(k)), cle);
const texte = (page, sel) => page.evaluate((s) => document.querySelector(s)?.textContent.replace(/\s+/g, ' ').trim() ?? null, sel);
const valeur = (page, sel) => page.evaluate((s) => [document.querySelector(s).getAttribute('aria-valuenow'), document.querySelector(s).getAttribute('aria-valuetext')], sel);

test('a promotion evaluated on the gauges by keyboard, finished, handed back, cancelled and deleted, the list following', async () => {
  const d = new Date();
  const Y = d.getMonth() >= 8 ? d.getFullYear() : d.getFullYear() - 1;
  const hier = iso(new Date(d.getFullYear(), d.getMonth(), d.getDate() - 1));
  const [nom2, nom1] = [`DNO-${Y - 1}-${Y + 2}`, `DNO-${Y}-${Y + 3}`];
  const fiche = {
    id: 'f1', titre: 'Assise pliante', consignes: '', livrables: ['Maquette'], classes: [nom2, nom1], classe: `${nom2}, ${nom1}`, promoId: 'p2',
    semestre: 'S3', date: hier, distribPrev: hier, renduPrev: hier, profs: [], prof: '', ues: [], ecCodes: [], compCode: '',
    items: [item('C4.3'), item('C10.3')], ops: [], preset: 'maitrise', niveaux: ['Insuffisant', 'Fragile', 'Satisfaisant', 'Très bonne maîtrise'],
    opts: { crit: true, obs: true, coef: false }, eleves: '', eleveIds: [], res: {}, suivi: { saisie: hier },
  };
  const { page, erreurs } = await ouvrir(navigateur, 'about:blank');
  await page.setViewportSize({ width: 1280, height: 900 });
  await avecEntrees(page, {
    'dnmade.ref': JSON.stringify(REF),
    'dnmade.modules': JSON.stringify({ eleves: true }),
    'dnmade.promos': JSON.stringify([
      { id: 'p2', diplomeId: 'd0', debut: Y - 1, liste: [{ id: 's1', nom: 'Ana Lopez' }, { id: 's2', nom: 'Bruno Petit' }, { id: 's3', nom: 'Chloé Martin' }] },
      { id: 'p1', diplomeId: 'd0', debut: Y, liste: [] },
    ]),
    'dnmade.fiches': JSON.stringify([fiche]),
  });
  await page.goto(serveur.adresse);
  await pret(page);
  const problemes = {};
  const statut = () => texte(page, '#fiche-f1 .frise-statut');
  const menu = async (sel) => {
    await allerA(page, '#menu-f1');
    await page.keyboard.press('Enter');
    await allerA(page, sel);
    await page.keyboard.press('Enter');
  };

  assert.equal(await statut(), 'Rendus à évaluer → saisir les évaluations');
  problemes.liste = await problemesAxe(page);

  // Step 4 from the row's menu, with the keyboard alone.
  await menu('#evaluer-f1');
  assert.equal(await texte(page, '#compte-eleves'), '0 / 3 élèves évalués · 2 lignes');
  await allerA(page, '#jauge-s1-one-C4-3');
  await page.keyboard.press('End');
  assert.deepEqual(await valeur(page, '#jauge-s1-one-C4-3'), ['100', 'Très bonne maîtrise']);
  await page.keyboard.press('Tab');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Shift+ArrowRight');
  assert.deepEqual(await valeur(page, '#jauge-s1-one-C10-3'), ['25', 'Fragile']);
  await allerA(page, '#jauge-s2-one-C4-3');
  for (let i = 0; i < 6; i++) await page.keyboard.press('Shift+ArrowUp');
  assert.deepEqual(await valeur(page, '#jauge-s2-one-C4-3'), ['55', 'Satisfaisant']);
  // One level with the pointer: pressed at 60 % of the bar (as wide as the gauge, at its top), released there.
  const barre = await page.locator('#jauge-s2-one-C10-3').boundingBox();
  await page.mouse.click(barre.x + barre.width * 0.6, barre.y + 9);
  assert.deepEqual(await valeur(page, '#jauge-s2-one-C10-3'), ['60', 'Satisfaisant']);
  assert.equal(await texte(page, '#compte-eleves'), '2 / 3 élèves évalués · 2 lignes');

  // "Non rendu", then a level: he is handed in again.
  await allerA(page, '#rendu-s3');
  await page.selectOption('#rendu-s3', 'nr');
  assert.equal(await page.getAttribute('#rendu-s3 >> xpath=ancestor::tr', 'class'), 'absent');
  await allerA(page, '#jauge-s3-one-C4-3');
  await page.keyboard.press('ArrowRight');
  assert.deepEqual([await page.inputValue('#rendu-s3'), await valeur(page, '#jauge-s3-one-C4-3')], ['rendu', ['0', 'Insuffisant']]);
  assert.equal(await texte(page, '#compte-eleves'), '2 / 3 élèves évalués · 1 commencé · 2 lignes');
  problemes.etape4 = await problemesAxe(page);

  // Left unsaved for the list, by keyboard: the row's mark and the notice; a new sheet asks first,
  // Escape stays; "Reprendre les modifications" leads back to the levels.
  await allerA(page, '#ed-retour');
  await page.keyboard.press('Enter');
  assert.equal(await texte(page, '#fiche-f1 .marque-modifiee'), 'Modifications non enregistrées');
  problemes.listeModifiee = await problemesAxe(page);
  await allerA(page, '#liste-nouvelle');
  await page.keyboard.press('Enter');
  assert.equal(await texte(page, '.echange-boite h2'), 'Modifications non enregistrées');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'brouillon-enregistrer');
  problemes.dialogueBrouillon = await problemesAxe(page);
  await page.keyboard.press('Escape');
  assert.deepEqual(await page.evaluate(() => [document.querySelector('.echange-fond'), document.activeElement.id]), [null, 'liste-nouvelle']);
  await allerA(page, '#brouillon-reprendre');
  await page.keyboard.press('Enter');
  assert.equal(await texte(page, '#compte-eleves'), '2 / 3 élèves évalués · 1 commencé · 2 lignes');
  await allerA(page, '#etape-enregistrer');
  await page.keyboard.press('Enter');
  await rapport(page, 'Évaluation et résultats mis à jour.');
  const [enregistree] = await stocke(page, 'dnmade.fiches');
  assert.deepEqual(enregistree.res.s2.n, { 'one:C4.3': 2, 'one:C10.3': 2 });
  assert.equal(enregistree.res.s3.nr, undefined);

  // Back to the list: in progress; finished from the menu.
  await page.click('#ed-retour');
  assert.equal(await statut(), 'Évaluation en cours → 1 élève à saisir (2/3)');
  await menu('#terminer-f1');
  await rapport(page, 'Évaluation terminée.');
  assert.equal(await statut(), 'Évaluée → à restituer aux élèves');

  // Handed back to one promotion, then to both.
  await menu('#restit-f1-0');
  assert.equal(await statut(), 'Restituée en partie → promotion restante à restituer');
  await menu('#restit-f1-1');
  assert.match(await statut(), /^Restituée ✓ terminée le \d\d\/\d\d$/);

  // Cancelled; deleting is refused while results exist, then results and sheet go, two clicks each.
  await menu('#annuler-f1');
  await rapport(page, 'Évaluation annulée. Elle peut être rétablie depuis le menu Actions.');
  assert.equal(await statut(), `Annulée annulée le ${iso(d).slice(8, 10)}/${iso(d).slice(5, 7)}`);
  await page.click('#arme-f-f1');
  await rapport(page, 'Suppression définitive : cliquez sur « Confirmer la suppression ».');
  assert.equal(await texte(page, '#arme-f-f1'), 'Confirmer la suppression');
  await page.click('#arme-f-f1');
  await rapport(page, "Suppression impossible : supprimez d'abord les 3 évaluations individuelles (menu Actions).");
  await page.click('#menu-f1');
  await page.click('#arme-r-f1');
  await rapport(page, 'Action irréversible : cliquez à nouveau pour confirmer.');
  await page.click('#arme-r-f1');
  await rapport(page, '3 évaluations individuelles supprimées.');
  await page.click('#arme-f-f1');
  await page.click('#arme-f-f1');
  await rapport(page, 'Évaluation supprimée.');
  assert.deepEqual(await stocke(page, 'dnmade.fiches'), []);
  assert.equal(await texte(page, '.liste-vide p'), 'Aucune évaluation enregistrée.');

  assert.deepEqual(Object.entries(problemes).filter(([, p]) => p.length), []);
  assert.deepEqual(erreurs, []);
  await page.close();
});
