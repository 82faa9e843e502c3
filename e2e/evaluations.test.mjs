// Results and the life of a sheet in the real program, in one launch: the vault created, two
// promotions and a sheet for both put in the store; a promotion's results entered on the gauges with
// the keyboard alone, a student marked "Non rendu" then given a level, the results saved with the
// sheet; the evaluation finished, handed back to one promotion then both, cancelled, its results
// then the sheet deleted in two clicks each, the list's status following every step, and the vault
// file on disk following the last one.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { Application, By, Key, MOT_DE_PASSE, PROGRAMME } from './harnais.mjs';

let app;
after(async () => {
  await app?.arreter();
});

/** The vault's entries, read without the application. */
function lireCoffre(dossierDonnees) {
  const sortie = execFileSync(PROGRAMME, ['coffre', 'lire', join(dossierDonnees, 'coffre.zelmo')], { input: MOT_DE_PASSE + '\n', encoding: 'utf8' });
  return JSON.parse(sortie);
}

/** The module Élèves and two promotions of the active diploma (second year, with three students; first year). */
const SEMER_PROMOS = `async () => {
  const s = window.zelmoPont.stockage;
  s.setItem('dnmade.modules', JSON.stringify({ eleves: true }));
  const data = JSON.parse(s.getItem('dnmade.data'));
  const m = new Date();
  const Y = m.getMonth() >= 8 ? m.getFullYear() : m.getFullYear() - 1;
  s.setItem('dnmade.promos', JSON.stringify([
    { id: 'p2', diplomeId: data.activeDiplome, debut: Y - 1, nom: '',
      liste: [{ id: 's1', nom: 'Ana Lopez' }, { id: 's2', nom: 'Bruno Petit' }, { id: 's3', nom: 'Chloé Martin' }] },
    { id: 'p1', diplomeId: data.activeDiplome, debut: Y, nom: '', liste: [] },
  ]));
}`;

/**
 * Sheets for both promotions (id → title), handed in yesterday, on two competencies. A promotion is
 * named after its diploma's code (its own, else two letters of the name and one of the mention),
 * start and end.
 */
const semerFiches = (titres) => `async () => {
  const titres = ${JSON.stringify(titres)};
  const s = window.zelmoPont.stockage;
  const data = JSON.parse(s.getItem('dnmade.data'));
  const dip = data.diplomes.find((d) => d.id === data.activeDiplome);
  const lettres = (t) => (String(t ?? '').match(/[A-Za-zÀ-ÿ]/g) ?? []).join('');
  const code = String(dip.code ?? '').trim() || (lettres(dip.nom).slice(0, 2) + lettres(dip.mention).slice(0, 1)).toUpperCase() || 'DN';
  const duree = Math.trunc(Number(dip.duree)) >= 1 ? Math.trunc(Number(dip.duree)) : 3;
  const noms = Object.fromEntries(JSON.parse(s.getItem('dnmade.promos')).map((p) => [p.id, code + '-' + p.debut + '-' + (p.debut + duree)]));
  const m = new Date();
  const j = new Date(m.getFullYear(), m.getMonth(), m.getDate() - 1);
  const hier = j.getFullYear() + '-' + String(j.getMonth() + 1).padStart(2, '0') + '-' + String(j.getDate()).padStart(2, '0');
  const item = (code) => ({ code, ecs: [], libelle: '', livrables: [], op: '', coef: 1 });
  s.setItem('dnmade.fiches', JSON.stringify(Object.entries(titres).map(([id, titre]) => ({ id, titre, consignes: '', livrables: ['Maquette'],
    classes: [noms.p2, noms.p1], classe: noms.p2 + ', ' + noms.p1, promoId: 'p2', semestre: 'S3', date: hier, distribPrev: hier, renduPrev: hier,
    profs: [], prof: '', ues: [], ecCodes: [], compCode: '', items: [item('C4.3'), item('C10.3')], ops: [], preset: 'maitrise',
    niveaux: ['Insuffisant', 'Fragile', 'Satisfaisant', 'Très bonne maîtrise'], opts: { crit: true, obs: true, coef: false },
    eleves: '', eleveIds: [], res: {}, suivi: { saisie: hier } }))));
}`;

/**
 * A click once the element can take it: a list row repainted out of view is laid out at the next
 * frame (the list lays out only the rows in view); a menu entry below the window is scrolled to
 * first, as a user does (the driver does not scroll to it by itself).
 */
const cliquer = (sel) =>
  app.attendreQue(async () => {
    const el = await app.attendreElement(sel);
    await app.executer(`arguments[0].scrollIntoView({ block: 'nearest' })`, el);
    await el.click();
    return true;
  }, `clic sur ${sel}`);

test('a promotion evaluated by keyboard in the real program, finished, handed back, cancelled and deleted, the list following', async () => {
  app = await Application.lancer();
  await app.premierLancement();
  const semer = async (script) => {
    const r = await app.executerAsync(script);
    assert.equal(r.ok, true, r.e);
    // The reloaded page reads the vault: once the deferred saver has written the seed to it.
    await app.attendreEcriture();
    await app.recharger();
    return r.v;
  };
  await semer(SEMER_PROMOS);
  await semer(semerFiches({ f1: 'Assise pliante' }));
  await app.attendreElement('#menu-f1');

  const texte = (sel) => app.executer(`return document.querySelector(arguments[0])?.textContent.replace(/\\s+/g, ' ').trim() ?? null`, sel);
  const statut = () => texte('#fiche-f1 .frise-statut');
  const valeur = (sel) => app.executer(`const j = document.querySelector(arguments[0]); return [j.getAttribute('aria-valuenow'), j.getAttribute('aria-valuetext')]`, sel);
  const rapport = (attendu) => app.attendreQue(async () => (await texte('#rapport')) === attendu, `rapport « ${attendu} »`);
  /** Keys typed on a gauge (WebDriver focuses it first); a second Shift releases the first. */
  const touches = async (sel, ...t) => (await app.attendreElement(sel)).sendKeys(...t);
  const menu = async (sel) => {
    await cliquer('#menu-f1');
    await cliquer(sel);
  };

  assert.equal(await statut(), 'Rendus à évaluer → saisir les évaluations');

  // Step 4 from the row's menu; the gauges with the keyboard alone.
  await menu('#evaluer-f1');
  await app.attendreElement('#compte-eleves');
  assert.equal(await texte('#compte-eleves'), '0 / 3 élèves évalués · 2 lignes');
  await touches('#jauge-s1-one-C4-3', Key.END);
  assert.deepEqual(await valeur('#jauge-s1-one-C4-3'), ['100', 'Très bonne maîtrise']);
  await touches('#jauge-s1-one-C10-3', Key.ARROW_RIGHT, Key.ARROW_RIGHT, Key.SHIFT, Key.ARROW_RIGHT, Key.SHIFT);
  assert.deepEqual(await valeur('#jauge-s1-one-C10-3'), ['25', 'Fragile']);
  await touches('#jauge-s2-one-C4-3', Key.SHIFT, ...Array(6).fill(Key.ARROW_UP), Key.SHIFT);
  assert.deepEqual(await valeur('#jauge-s2-one-C4-3'), ['55', 'Satisfaisant']);
  await touches('#jauge-s2-one-C10-3', Key.END, Key.ARROW_LEFT);
  assert.deepEqual(await valeur('#jauge-s2-one-C10-3'), ['84', 'Satisfaisant']);
  assert.equal(await texte('#compte-eleves'), '2 / 3 élèves évalués · 2 lignes');

  // "Non rendu", then a level: he is handed in again.
  const choix = await app.attendreElement('#rendu-s3');
  for (const option of await choix.findElements(By.css('option'))) if ((await option.getText()).trim() === 'Non rendu') await option.click();
  await app.attendreQue(async () => (await app.executer(`return document.querySelector('#rendu-s3').closest('tr').className`)) === 'absent', 'élève absent');
  await touches('#jauge-s3-one-C4-3', Key.ARROW_RIGHT);
  assert.deepEqual(await valeur('#jauge-s3-one-C4-3'), ['0', 'Insuffisant']);
  assert.equal(await app.executer(`return document.querySelector('#rendu-s3').value`), 'rendu');
  assert.equal(await texte('#compte-eleves'), '2 / 3 élèves évalués · 1 commencé · 2 lignes');
  await app.cliquer('#etape-enregistrer');
  await rapport('Évaluation et résultats mis à jour.');
  const [enregistree] = JSON.parse(await app.executer(`return window.zelmoPont.stockage.getItem('dnmade.fiches')`));
  assert.deepEqual([enregistree.res.s2.n, enregistree.res.s3.nr], [{ 'one:C4.3': 2, 'one:C10.3': 2 }, undefined]);

  // Back to the list: in progress; finished from the menu.
  await app.cliquer('#ed-retour');
  await app.attendreElement('#fiche-f1');
  assert.equal(await statut(), 'Évaluation en cours → 1 élève à saisir (2/3)');
  await menu('#terminer-f1');
  await rapport('Évaluation terminée.');
  assert.equal(await statut(), 'Évaluée → à restituer aux élèves');

  // Handed back to one promotion, then to both.
  await menu('#restit-f1-0');
  assert.equal(await statut(), 'Restituée en partie → promotion restante à restituer');
  await menu('#restit-f1-1');
  assert.match(await statut(), /^Restituée ✓ terminée le \d\d\/\d\d$/);

  // Cancelled; deleting is refused while results exist, then results and sheet go, two clicks each.
  await menu('#annuler-f1');
  await rapport('Évaluation annulée. Elle peut être rétablie depuis le menu Actions.');
  assert.match(await statut(), /^Annulée annulée le \d\d\/\d\d$/);
  await cliquer('#arme-f-f1');
  await rapport('Suppression définitive : cliquez sur « Confirmer la suppression ».');
  assert.equal(await texte('#arme-f-f1'), 'Confirmer la suppression');
  await cliquer('#arme-f-f1');
  await rapport("Suppression impossible : supprimez d'abord les 3 évaluations individuelles (menu Actions).");
  await cliquer('#menu-f1');
  await cliquer('#arme-r-f1');
  await rapport('Action irréversible : cliquez à nouveau pour confirmer.');
  await cliquer('#arme-r-f1');
  await rapport('3 évaluations individuelles supprimées.');
  await cliquer('#arme-f-f1');
  await cliquer('#arme-f-f1');
  await rapport('Évaluation supprimée.');
  assert.equal(await texte('.liste-vide p'), 'Aucune évaluation enregistrée.');
  // And the vault file on disk, once the deferred saver has written it.
  await app.attendreQue(() => lireCoffre(app.dossierDonnees)['dnmade.fiches'] === '[]', 'évaluation supprimée du coffre');
});

test('a level entered, the editor left for the list, another sheet opened: "Enregistrer" keeps the level in the vault', async () => {
  const r = await app.executerAsync(semerFiches({ f2: 'Tabouret', f3: 'Lampe' }));
  assert.equal(r.ok, true, r.e);
  await app.attendreEcriture();
  await app.recharger();
  await cliquer('#menu-f2');
  await cliquer('#evaluer-f2');
  await (await app.attendreElement('#jauge-s1-one-C4-3')).sendKeys(Key.END);
  await app.cliquer('#ed-retour');
  await app.attendreElement('#fiche-f2 .marque-modifiee');
  assert.equal(await app.executer(`return document.querySelector('.notice-brouillon p').textContent`),
    '« Tabouret » a des modifications qui ne sont pas enregistrées dans « Mes évaluations ».');
  await cliquer('#fiche-f3');
  await app.attendreElement('#brouillon-enregistrer');
  assert.equal(await app.executer(`return document.activeElement.id`), 'brouillon-enregistrer');
  await app.appuyer(Key.ENTER);
  await app.attendreQue(async () => (await app.executer(`return document.querySelector('#v-new h1')?.textContent`)) === 'Lampe', 'Lampe ouverte');
  await app.attendreQue(() => {
    const f2 = JSON.parse(lireCoffre(app.dossierDonnees)['dnmade.fiches']).find((f) => f.id === 'f2');
    return f2?.res?.s1?.n?.['one:C4.3'] === 3;
  }, 'niveau de Tabouret enregistré dans le coffre');
});
