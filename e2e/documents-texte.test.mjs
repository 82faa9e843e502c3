// Word and OpenDocument text exported from "Mes évaluations" in the real program: the row menu, the
// card shown before the export, the document built in the page with its gauge images, saved through
// the bridge and the native dialog (scripted), read back from disk.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, rmSync, mkdtempSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Application } from './harnais.mjs';
import { ficheSemee, scriptSemis } from './semis.mjs';

const require = createRequire(new URL('../ui/package.json', import.meta.url));
const JSZip = require('jszip');

let app;
after(async () => {
  await app?.arreter();
});

/** The module Élèves, a promotion of two students, one sheet with two lines, one student evaluated. */
const SEMER = scriptSemis([
  ficheSemee({ id: 'f1', titre: 'Objet lumineux', livrable: 'Maquette', codes: ['C1.1', 'C2.2'],
    res: { e1: { n: { 'one:C1.1': 2, 'one:C2.2': 3 }, p: {}, obs: { 'one:C1.1': 'Soigné « net »' }, appr: 'Bien' } } }),
]);

test('a Word and an OpenDocument text exported from the list reach the disk through the native dialog', async (t) => {
  const dossier = mkdtempSync(join(tmpdir(), 'zelmo-textes-e2e-'));
  t.after(() => rmSync(dossier, { recursive: true, force: true }));
  const word = join(dossier, 'restitutions.docx');
  const odt = join(dossier, 'grille.odt');
  app = await Application.lancer({ dialogues: [word, odt] });
  await app.premierLancement();
  assert.equal((await app.executerAsync(SEMER)).ok, true);
  // The reloaded page reads the vault: once the deferred saver has written the seed to it.
  await app.attendreEcriture();
  await app.recharger();
  await app.attendreElement('#menu-f1');

  await t.test('restitutions in Word: one sheet per student, the gauges as pictures', async () => {
    await app.cliquer('#menu-f1');
    await app.cliquer('#export-f1-rest-docx');
    await app.attendreElement('#export-quand-meme');
    await app.cliquer('#export-quand-meme');
    await app.attendreElement('.annonce-export');
    assert.match(await app.texte('.annonce-export p'), /^Document enregistré : S3 - Objet lumineux - restitutions\.docx$/);
    assert.ok(existsSync(word));
    const zip = await JSZip.loadAsync(readFileSync(word));
    const doc = await zip.file('word/document.xml').async('string');
    assert.equal(doc.match(/<w:pageBreakBefore\/>/g)?.length, 1);
    assert.equal(doc.match(/<wp:inline /g)?.length, 4);
    assert.ok(doc.includes('Soigné « net »') && doc.includes('Léa Martin') && doc.includes('Noé Petit'));
    assert.ok(Object.keys(zip.files).some((n) => /^word\/media\/g\d+\.png$/.test(n)));
    await app.cliquer('.annonce-export [data-role=fermer]');
  });

  await t.test('the blank grid in OpenDocument text: mimetype first and stored, empty gauges', async () => {
    await app.attendreQue(() => app.executer(`return !document.getElementById('rapport').classList.contains('visible')`), 'fin du rapport');
    await app.cliquer('#menu-f1');
    await app.cliquer('#export-f1-eval-odt');
    await app.attendreElement('#export-dates-ok');
    await app.cliquer('#export-dates-ok');
    await app.attendreElement('.annonce-export');
    const octets = readFileSync(odt);
    assert.equal(octets.subarray(30, 38).toString(), 'mimetype');
    assert.equal(octets.readUInt16LE(8), 0);
    const zip = await JSZip.loadAsync(octets);
    const contenu = await zip.file('content.xml').async('string');
    assert.equal(contenu.match(/<draw:frame /g)?.length, 2);
    assert.ok(!contenu.includes('Léa Martin'));
    assert.deepEqual(Object.keys(zip.files).filter((n) => n.startsWith('Pictures/') && !n.endsWith('/')), ['Pictures/g1.png']);
  });
});
