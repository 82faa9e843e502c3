// The sheet editor in the built interface, on the default DN MADE framework: a sheet composed
// through its three steps (deliverables with one typed by hand, a promotion, the semester from the
// date, UEs and ECs, competencies, two groupings by drag and one with the keyboard alone), saved,
// reopened and duplicated, axe-core on every step; then lines carrying results, which are never
// hidden without a second confirmation.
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

/** Today's school year by the local date, and the semester of year 2 that today falls in. */
function aujourdhui() {
  const d = new Date();
  const Y = d.getMonth() >= 8 ? d.getFullYear() : d.getFullYear() - 1;
  const premier = d.getMonth() >= 8 || d.getMonth() === 0;
  return { Y, semAujourdhui: premier ? 'S3' : 'S4' };
}

function entrees(Y, fiches = []) {
  const promo = { id: 'p2', diplomeId: 'd0', debut: Y - 1, liste: [{ id: 's1', nom: 'Ana Lopez' }, { id: 's2', nom: 'Bruno Petit' }, { id: 's3', nom: 'Chloé Martin' }] };
  return {
    'dnmade.ref': JSON.stringify(REF),
    'dnmade.modules': JSON.stringify({ eleves: true }),
    'dnmade.promos': JSON.stringify([promo]),
    'dnmade.fiches': JSON.stringify(fiches),
  };
}

const stocke = (page, cle) => page.evaluate((k) => JSON.parse(window.zelmoPont.stockage.getItem(k)), cle);
const texte = (page, sel) => page.evaluate((s) => document.querySelector(s)?.textContent.replace(/\s+/g, ' ').trim() ?? null, sel);
const lignes = (page) =>
  page.evaluate(() => [...document.querySelectorAll('.ligne')].map((l) =>
    [l.querySelector('.op-rang')?.textContent, ...[...l.querySelectorAll('.chip-comp .code')].map((c) => c.textContent)].filter(Boolean).join(' ')));

/** A pointer drag from the middle of a chip to a point relative to the target's top-left corner, in small moves. */
async function glisser(page, de, vers, dx = 30, dy = 12) {
  const a = await page.locator(de).boundingBox();
  const b = await page.locator(vers).boundingBox();
  const [x0, y0] = [a.x + a.width / 2, a.y + a.height / 2];
  const [x1, y1] = [b.x + dx, b.y + dy];
  await page.mouse.move(x0, y0);
  await page.mouse.down();
  for (let i = 1; i <= 10; i++) await page.mouse.move(x0 + ((x1 - x0) * i) / 10, y0 + ((y1 - y0) * i) / 10);
  const vise = await page.evaluate(() => [document.querySelector('.cible-aimant')?.id ?? null, document.querySelector('.indice-aimant')?.textContent]);
  await page.mouse.up();
  return vise;
}

test('a sheet composed, saved, reopened and duplicated; the third grouping with the keyboard alone; axe-core on each step', async () => {
  const { Y, semAujourdhui } = aujourdhui();
  const nomPromo = `DNO-${Y - 1}-${Y + 2}`;
  const { page, erreurs } = await ouvrir(navigateur, 'about:blank');
  await page.setViewportSize({ width: 1280, height: 900 });
  await avecEntrees(page, entrees(Y));
  await page.goto(serveur.adresse);
  await pret(page);
  const problemes = {};

  assert.equal(await texte(page, '#v-saved .discret'), 'Aucune évaluation enregistrée.');
  await page.click('#liste-nouvelle');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'etape-titre');
  assert.equal(await texte(page, '.ligne-etat'), 'Nouvelle évaluation');

  // Step 1: a title that looks like markup stays text.
  await page.fill('#ed-titre', 'Mobilier <em>modulaire</em>');
  await page.press('#ed-titre', 'Tab');
  assert.equal(await texte(page, '#v-new h1'), 'Mobilier <em>modulaire</em>');
  assert.equal(await page.evaluate(() => document.querySelectorAll('#v-new em').length), 0);
  await page.fill('#ed-consignes', 'Trois maquettes au 1/5 et deux planches A2.');
  await page.getByRole('button', { name: 'Carnet de projet', exact: true }).click();
  await page.getByRole('button', { name: 'Maquettes de recherches', exact: true }).click();
  // A deliverable typed by hand, outside the establishment's list: the question, then "Oui".
  await page.click('#ed-liv-autre');
  await page.fill('#ed-liv-saisie', '  Affiche <b>A2</b> ');
  await page.press('#ed-liv-saisie', 'Enter');
  const question = 'Ajouter « Affiche <b>A2</b> » à la liste des livrables de Mon établissement, pour les prochaines évaluations ?';
  assert.equal(await texte(page, '.echange-boite h2'), question);
  problemes.dialogue = await problemesAxe(page);
  await page.click('#liv-etab-oui');
  await rapport(page, '« Affiche <b>A2</b> » ajouté aux livrables.');
  assert.equal(await page.evaluate(() => document.querySelector('.echange-fond')), null);
  assert.deepEqual((await stocke(page, 'dnmade.data')).livrables.at(-1), { nom: 'Affiche <b>A2</b>', type: '' });
  // The same name again is not added twice; Escape leaves the field.
  await page.click('#ed-liv-autre');
  await page.fill('#ed-liv-saisie', 'Affiche <b>A2</b>');
  await page.press('#ed-liv-saisie', 'Enter');
  await page.click('#ed-liv-autre');
  await page.press('#ed-liv-saisie', 'Escape');
  assert.deepEqual((await stocke(page, 'dnmade.draft')).livrables, ['Carnet de projet', 'Maquettes de recherches', 'Affiche <b>A2</b>']);
  assert.equal(await texte(page, '#etape-1 .etape-resume'), '3 livrables attendus');

  // The promotion of year 2: the semester follows today's date, then the hand-out date in March.
  await page.getByRole('button', { name: 'DNO2', exact: true }).click();
  assert.equal(await page.getAttribute(`#ed-sem-${semAujourdhui}`, 'aria-pressed'), 'true');
  assert.equal(await page.getAttribute('#ed-sem-S1', 'title'), "Hors de l'année 2 (DNO2)");
  assert.equal(await page.isDisabled('#ed-sem-S5'), true);
  await page.fill('#ed-distrib', `${Y + 1}-03-09`);
  assert.equal(await page.getAttribute('#ed-sem-S4', 'aria-pressed'), 'true');
  assert.equal(await texte(page, '#ed-eleves-titre ~ .aide-champ'), 'Toute la promotion — 3 élèves.');
  assert.match(await texte(page, '#ed-sem-titre ~ .aide-champ'), new RegExp(`^33 compétences mobilisées · semestres d'année 2 · année scolaire ${Y}-${Y + 1}$`));
  await page.getByRole('button', { name: /ATELIERS DE CREATION/ }).click();
  assert.equal(await texte(page, '#ed-ecs-titre ~ .aide-champ'), '1 UE · 4 EC sélectionnés');
  problemes.etape1 = await problemesAxe(page);

  // Step 2: the competencies carried by those four ECs; the filter.
  await page.click('#etape-suivante');
  assert.match(await texte(page, '.ligne-cadre'), /^\d+ compétences portées par les 4 enseignements choisis à l'étape 1 \(1 unité d'enseignement\) voir les 33 du semestre$/);
  await page.fill('#comp-filtre', 'prototyper');
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('.comp .code')].map((c) => c.textContent)), ['C11.2']);
  await page.fill('#comp-filtre', '');
  for (const code of ['C4.3', 'C10.3', 'C11.2', 'C11.5', 'C3.3', 'C10.6']) await page.check(`[id="comp-${code.replace('.', '-')}"]`);
  assert.equal(await texte(page, '#etape-2 .etape-resume'), '6 retenues sur 33 au S4');
  assert.match(await texte(page, '.barre-progres p'), /^Progression de DNO2 au S4 : 0 \/ \d+ déjà évaluées ailleurs, \d+ à évaluer\.$/);
  problemes.etape2 = await problemesAxe(page);

  // Step 3: two groupings by drag (the second dropped 20 pixels below the last line: the magnet takes it).
  await page.click('#etape-suivante');
  assert.deepEqual(await lignes(page), ['C4.3', 'C10.3', 'C11.2', 'C11.5', 'C3.3', 'C10.6']);
  assert.deepEqual(await glisser(page, '#chip-C4-3', '#ligne-one-C10-3'), ['ligne-one-C10-3', 'réunir ici']);
  await rapport(page, 'C4.3 réunie : OP 1 (C4.3 + C10.3).');
  const bas = await page.locator('#ligne-one-C10-6').boundingBox();
  assert.deepEqual(await glisser(page, '#chip-C11-2', '#ligne-one-C10-6', 40, bas.height + 20), ['ligne-one-C10-6', 'réunir ici']);
  assert.deepEqual(await lignes(page), ['OP 1 C4.3 C10.3', 'OP 2 C11.2 C10.6', 'C11.5', 'C3.3']);
  // Into OP 1 and out again, away from every line.
  await glisser(page, '#chip-C11-5', '.ligne.op >> nth=0');
  assert.deepEqual(await lignes(page), ['OP 1 C4.3 C10.3 C11.5', 'OP 2 C11.2 C10.6', 'C3.3']);
  assert.deepEqual(await glisser(page, '#chip-C11-5', '.palette', 20, 10), [null, 'détacher du groupe']);
  await rapport(page, 'C11.5 détachée du groupe.');
  // A deliverable from the palette onto OP 1; a click on it there removes it.
  await glisser(page, '#palette-0', '.ligne.op >> nth=0');
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('.ligne.op')].map((l) => l.querySelector('.livrables-ligne').textContent.trim())),
    ['Carnet de projet', 'aucun livrable — glisse-en un ici']);
  await page.click('.ligne.op .chip-livrable');
  await rapport(page, '« Carnet de projet » retiré de OP 1 (C4.3 + C10.3).');

  // The keyboard alone: C3.3 taken with Enter, carried to C11.5 with the arrows, dropped with Enter; then a deliverable.
  const clics = [];
  await page.exposeFunction('noterClic', (x) => clics.push(x));
  await page.evaluate(() => document.addEventListener('mousedown', (e) => window.noterClic(e.target?.id ?? '?'), true));
  await allerA(page, '#chip-C3-3');
  await page.keyboard.press('Enter');
  await rapport(page, 'C3.3 pris. Flèches haut et bas : choisir la ligne ; Entrée : poser sans rien changer ; Échap : annuler.');
  for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowDown');
  assert.equal(await page.evaluate(() => document.querySelector('.cible-aimant')?.id), 'ligne-one-C11-5');
  await rapport(page, 'Vers C11.5 : Entrée pour réunir ici.');
  await page.keyboard.press('Enter');
  await rapport(page, 'C3.3 réunie : OP 3 (C11.5 + C3.3).');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'chip-C3-3');
  assert.deepEqual(await lignes(page), ['OP 1 C4.3 C10.3', 'OP 2 C11.2 C10.6', 'OP 3 C11.5 C3.3']);
  await allerA(page, '#palette-2');
  await page.keyboard.press(' ');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Enter');
  await rapport(page, '« Affiche <b>A2</b> » associé à OP 3 (C11.5 + C3.3).');
  await allerA(page, '.ligne.op textarea');
  await page.keyboard.type('Éprouver les assemblages par la maquette');
  await page.keyboard.press('Tab');
  assert.deepEqual(clics, [], 'aucun clic de souris');
  assert.equal(await texte(page, '#etape-3 .etape-resume'), '3 lignes · 3 regroupements · 1 formulée');
  problemes.etape3 = await problemesAxe(page);

  // Saved: the list, first save's report.
  await page.click('#etape-enregistrer');
  await rapport(page, "Évaluation enregistrée — le Word et l'Excel se génèrent d'ici, quand tu veux.");
  const [fiche] = await stocke(page, 'dnmade.fiches');
  assert.equal(fiche.titre, 'Mobilier <em>modulaire</em>');
  assert.deepEqual([fiche.semestre, fiche.classes, fiche.promoId, fiche.distribPrev], ['S4', [nomPromo], 'p2', `${Y + 1}-03-09`]);
  assert.deepEqual(fiche.ecCodes, ['EC 11.1', 'EC 11.2', 'EC 11.3', 'EC 11.4']);
  assert.deepEqual(fiche.ops.map((o) => [o.libelle, o.livrables]), [['Éprouver les assemblages par la maquette', []], ['', []], ['', ['Affiche <b>A2</b>']]]);
  assert.equal(fiche.suivi.saisie, fiche.date);
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('.ligne-fiche td')].slice(0, 5).map((td) => td.textContent.trim())),
    ['DNO2', 'S4', 'Mobilier <em>modulaire</em>', 'Carnet de projet +2', '6']);
  problemes.liste = await problemesAxe(page);

  // Reopened from its row with the keyboard, on the step last used; the line above says it is saved.
  await allerA(page, `#fiche-${fiche.id}`);
  await page.keyboard.press('Enter');
  assert.equal(await texte(page, '.ligne-etat'), 'Évaluation enregistrée — les modifications sont à ré-enregistrer');
  assert.deepEqual(await lignes(page), ['OP 1 C4.3 C10.3', 'OP 2 C11.2 C10.6', 'OP 3 C11.5 C3.3']);
  await page.click('#etape-2');
  await page.click('#etape-enregistrer');
  await rapport(page, 'Évaluation mise à jour.');

  // Duplicated: a new identity, " (copie)", no planned dates; it enters the list once saved.
  await page.click('#ed-retour');
  await page.click(`#menu-${fiche.id}`);
  await page.click(`#dupliquer-${fiche.id}`);
  assert.equal(await texte(page, '#v-new h1'), 'Mobilier <em>modulaire</em> (copie)');
  assert.equal(await texte(page, '.ligne-etat'), 'Nouvelle évaluation');
  assert.equal((await stocke(page, 'dnmade.fiches')).length, 1);
  await page.click('#etape-enregistrer');
  await rapport(page, 'Évaluation enregistrée dans « Mes évaluations ».');
  const [copie, original] = await stocke(page, 'dnmade.fiches');
  assert.notEqual(copie.id, original.id);
  assert.equal(original.id, fiche.id);
  assert.equal(copie.titre, 'Mobilier <em>modulaire</em> (copie)');
  assert.equal(copie.distribPrev, undefined);
  assert.deepEqual(copie.ops.map((o) => o.libelle), original.ops.map((o) => o.libelle));

  assert.deepEqual(Object.entries(problemes).filter(([, p]) => p.length), []);
  assert.deepEqual(erreurs, []);
  await page.close();
});

test('lines carrying results: joining or separating them asks first, names the students, and keeps the results', async () => {
  const { Y } = aujourdhui();
  const item = (code, op = '') => ({ code, ecs: [], libelle: '', livrables: [], op, coef: 1, critere: '' });
  const fiche = {
    id: 'fr', titre: 'Revue de projet', consignes: '', livrables: ['Carnet de projet'], classes: [`DNO-${Y - 1}-${Y + 2}`], classe: `DNO-${Y - 1}-${Y + 2}`,
    promoId: 'p2', semestre: 'S3', date: `${Y}-10-01`, profs: [], prof: '', ues: [], ecCodes: [], compCode: '',
    items: [item('C4.3', 'g'), item('C10.3', 'g'), item('C2.1')], ops: [{ id: 'g', libelle: 'Corpus', livrables: [] }],
    preset: 'maitrise', niveaux: ['Insuffisant', 'Fragile', 'Satisfaisant', 'Très bonne maîtrise'], opts: { crit: true, obs: true, coef: false },
    eleves: '', eleveIds: [], res: { s1: { n: { 'op:g': 2, 'one:C2.1': 1 }, obs: {} }, s2: { n: { 'op:g': 3 }, obs: {} } },
  };
  const { page, erreurs } = await ouvrir(navigateur, 'about:blank');
  await avecEntrees(page, entrees(Y, [fiche]));
  await page.goto(serveur.adresse);
  await pret(page);
  await page.click('#fiche-fr td.titre-fiche');
  await page.click('#etape-3');

  // Dragged away, C4.3 would dissolve OP 1: the change waits, naming the two students.
  await glisser(page, '#chip-C4-3', '.palette', 20, 10);
  assert.equal(await texte(page, '#attente-texte'),
    'Détacher C4.3 : 2 élèves ont des résultats saisis sur OP 1 (C4.3 + C10.3). Ils restent enregistrés, mais ne seront plus affichés sur la nouvelle ligne.');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'form-confirmer');
  const problemes = await problemesAxe(page);
  await page.click('#form-annuler');
  assert.deepEqual(await lignes(page), ['OP 1 C4.3 C10.3', 'C2.1']);

  // "Délier" arms first, saying how many students' results are concerned; the second click separates.
  await page.click('#arme-delier-g');
  assert.equal(await texte(page, '#arme-delier-g'), 'Confirmer');
  assert.match(await page.getAttribute('#arme-delier-g', 'aria-label'), /les résultats de 2 élèves restent enregistrés/);
  problemes.push(...(await problemesAxe(page)));
  await page.click('#arme-delier-g');
  await rapport(page, 'Compétences déliées.');
  assert.deepEqual(await lignes(page), ['C4.3', 'C10.3', 'C2.1']);

  // Ticked and linked again: C2.1 carries a result, so "Lier" asks too; the results stay in the draft.
  for (const k of ['one-C4-3', 'one-C2-1']) await page.check(`#coche-${k}`);
  assert.equal(await texte(page, '#form-aide'), '2 ligne(s) cochée(s)');
  await page.click('#arme-form-lier');
  assert.match(await page.getAttribute('#arme-form-lier', 'aria-label'), /les résultats de 1 élève restent enregistrés/);
  await page.click('#arme-form-lier');
  assert.deepEqual(await lignes(page), ['OP 1 C4.3 C2.1', 'C10.3']);
  assert.match(await page.evaluate(() => document.activeElement.id), /^formu-op-/);
  assert.deepEqual((await stocke(page, 'dnmade.draft')).res, fiche.res);

  assert.deepEqual(problemes, []);
  assert.deepEqual(erreurs, []);
  await page.close();
});
