// Exports from "Mes évaluations" in the real program: the row menu, the card shown before the
// export, the workbook built in the page, saved through the bridge and the native dialog (scripted),
// read back from disk; the announcement; a dismissed dialog that stays silent and marks nothing.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, rmSync, mkdtempSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as attendre } from 'node:timers/promises';
import { Application } from './harnais.mjs';
import { ficheSemee, scriptSemis } from './semis.mjs';

const require = createRequire(new URL('../ui/package.json', import.meta.url));
const XLSX = require('xlsx');

let app;
/** The report of the previous export covers the row's button while it shows (3.2 s). */
const rapportParti = () => app.attendreQue(() => app.executer(`return !document.getElementById('rapport').classList.contains('visible')`), 'fin du rapport');
after(async () => {
  await app?.arreter();
});

/** The module Élèves, a promotion of two students, and two sheets, one of them with one student evaluated. */
const SEMER = scriptSemis([
  ficheSemee({ id: 'f1', titre: 'Objet lumineux', livrable: 'Maquette', codes: ['C1.1', 'C2.2'],
    res: { e1: { n: { 'one:C1.1': 2, 'one:C2.2': 3 }, p: {}, obs: {}, appr: 'Bien' } } }),
  ficheSemee({ id: 'f2', titre: 'Carnet de croquis', livrable: 'Carnet', codes: ['C1.1'] }),
]);

test('a workbook exported from the list reaches the disk through the native dialog', async (t) => {
  const dossier = mkdtempSync(join(tmpdir(), 'zelmo-exports-'));
  t.after(() => rmSync(dossier, { recursive: true, force: true }));
  const classeur = join(dossier, 'restitutions.xlsx');
  const tableur = join(dossier, 'grille.ods');
  app = await Application.lancer({ dialogues: [classeur, tableur, 'annuler'] });
  await app.premierLancement();
  assert.equal((await app.executerAsync(SEMER)).ok, true);
  // The reloaded page reads the vault: once the deferred saver has written the seed to it.
  await app.attendreEcriture();
  await app.recharger();
  await app.attendreElement('#menu-f1');

  await t.test('restitutions in Excel: the warning, then the file with every student', async () => {
    await app.cliquer('#menu-f1');
    await app.cliquer('#export-f1-rest-xlsx');
    await app.attendreElement('#export-quand-meme');
    assert.equal(await app.texte('.echange-boite p'), "1 élève n'est pas entièrement évalué : Noé Petit.");
    await app.cliquer('#export-quand-meme');
    await app.attendreElement('.annonce-export');
    const message = await app.texte('.annonce-export p');
    assert.match(message, /^Document enregistré : S3 - Objet lumineux - restitutions\.xlsx$/);
    assert.equal(await app.executer(`return document.querySelector('.annonce-export-avertissement').hidden`), false);
    assert.ok(existsSync(classeur));
    const wb = XLSX.read(readFileSync(classeur));
    assert.deepEqual(wb.SheetNames, ['Évaluation', 'Grille classe', 'Compétences']);
    const grille = XLSX.utils.sheet_to_json(wb.Sheets['Grille classe'], { header: 1, defval: '' });
    assert.deepEqual(grille.slice(7, 9).map((l) => l.slice(0, 3)), [['Léa Martin', 'Satisfaisant', 'Très bonne maîtrise'], ['Noé Petit', '', '']]);
    // The name proposed to the dialog is the one announced.
    const journal = readFileSync(app.scriptDialogues + '.journal', 'utf8').split('\n');
    assert.equal(journal[0].split('\t')[1], message.replace('Document enregistré : ', ''));
    await app.cliquer('.annonce-export [data-role=fermer]');
  });

  await t.test('the blank grid in OpenDocument: the dates card, the mark in the follow-up, the package', async () => {
    await rapportParti();
    await app.cliquer('#menu-f1');
    await app.cliquer('#export-f1-eval-ods');
    await app.attendreElement('#export-distrib');
    assert.equal(await app.texte('#export-distrib-statut'), '⚠ non renseignée');
    await app.cliquer('#export-dates-ok');
    await app.attendreElement('.annonce-export');
    assert.equal(await app.executer(`return document.querySelector('.annonce-export-avertissement').hidden`), true);
    const octets = readFileSync(tableur);
    assert.equal(octets.subarray(30, 38).toString(), 'mimetype');
    assert.deepEqual(XLSX.read(octets).SheetNames, ['Évaluation', 'Compétences']);
    const fiche = JSON.parse(await app.executer(`return window.zelmoPont.stockage.getItem('dnmade.fiches')`))[0];
    assert.match(fiche.suivi?.exporte ?? '', /^\d{4}-\d{2}-\d{2}$/);
    await app.cliquer('.annonce-export [data-role=fermer]');
  });

  await t.test('a dismissed dialog shows neither announcement nor failure, and leaves the sheet not exported', async () => {
    await rapportParti();
    const statut = await app.texte('#fiche-f2 .frise-statut');
    await app.cliquer('#menu-f2');
    await app.cliquer('#export-f2-eval-xlsx');
    await app.cliquer('#export-dates-ok');
    await app.attendreQue(() => readFileSync(app.scriptDialogues + '.journal', 'utf8').split('\n').filter(Boolean).length === 3, 'troisième dialogue');
    await attendre(500);
    assert.equal(await app.executer(`return document.querySelector('.annonce-export')`), null);
    assert.doesNotMatch((await app.texte('#rapport')) ?? '', /Échec/);
    const fiche = JSON.parse(await app.executer(`return window.zelmoPont.stockage.getItem('dnmade.fiches')`))[1];
    assert.equal(fiche.id, 'f2');
    assert.equal(fiche.suivi?.exporte, undefined);
    assert.equal(await app.texte('#fiche-f2 .frise-statut'), statut);
  });
});
