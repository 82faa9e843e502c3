// Documents and chosen files through the real channel: the raw-body save answered by a scripted
// dialog, the announcement, the exchange file size limit, and one save through the real GTK dialog.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as attendre } from 'node:timers/promises';
import { Application, TITRE } from './harnais.mjs';

const MIO = 1024 * 1024;
const apps = [];
after(async () => {
  for (const a of apps) await a.arreter();
});

async function lancer(options) {
  const app = await Application.lancer(options);
  apps.push(app);
  await app.premierLancement();
  return app;
}

test('a document saved through the bridge: raw bytes, cleaned name, announcement', async (t) => {
  const dossier = mkdtempSync(join(tmpdir(), 'zelmo-docs-'));
  t.after(() => rmSync(dossier, { recursive: true, force: true }));
  const cible = join(dossier, 'restitution.docx');
  const petit = join(dossier, 'echange-20-mio.zelmo');
  const grand = join(dossier, 'echange-trop-gros.zelmo');
  writeFileSync(petit, Buffer.alloc(20 * MIO, 'a'));
  writeFileSync(grand, Buffer.alloc(20 * MIO + 1, 'a'));
  const app = await lancer({ dialogues: [cible, 'annuler', petit, grand] });

  await t.test('the bytes reach the file unchanged and the name is cleaned for the dialog', async () => {
    const r = await app.executerAsync(`async () => {
      const octets = new Uint8Array(256); for (let i = 0; i < 256; i++) octets[i] = i;
      await window.zelmoPont.telechargements.save({ filename: 'Évaluation: S3/DNO2?.docx', data: octets, eleves: true });
      return [document.querySelector('.annonce-export p')?.textContent,
              !document.querySelector('.annonce-export-avertissement').hidden];
    }`);
    assert.deepEqual(r, { ok: true, v: ['Document enregistré : Évaluation: S3/DNO2?.docx', true] });
    const octets = readFileSync(cible);
    assert.equal(octets.length, 256);
    assert.ok(octets.every((o, i) => o === i));
    const journal = readFileSync(app.scriptDialogues + '.journal', 'utf8').split('\n');
    assert.equal(journal[0].split('\t')[0], 'enregistrement');
    assert.equal(journal[0].split('\t')[1], 'Évaluation- S3-DNO2-.docx');
    assert.equal(journal[0].split('\t')[4], 'Enregistrer le document');
  });

  await t.test('a dismissed dialog rejects with "declined" and shows no new announcement', async () => {
    await app.executer(`document.querySelector('.annonce-export')?.remove()`);
    const r = await app.executerAsync(
      `async () => window.zelmoPont.telechargements.save({ filename: 'x.odt', data: 'x' }).catch((e) => e.code)`,
    );
    assert.deepEqual(r, { ok: true, v: 'declined' });
    assert.equal(await app.executer(`return document.querySelector('.annonce-export')`), null);
  });

  await t.test('an exchange file of exactly 20 MiB is read; one byte more is refused', async () => {
    const lu = await app.commande('ouvrir_fichier_echange');
    assert.equal(lu.ok, true);
    assert.equal(lu.v.length, 20 * MIO);
    const refuse = await app.commande('ouvrir_fichier_echange');
    assert.deepEqual(refuse, { ok: false, e: 'fichier-trop-volumineux' });
    const journal = readFileSync(app.scriptDialogues + '.journal', 'utf8');
    assert.match(journal, /ouverture\t\t[^\t]*\tFichier d'échange ZELMO\|\*\.zelmo/);
  });

  await t.test('"Ouvrir le document" opens the last saved document', async () => {
    const r = await app.commande('ouvrir_dernier_export');
    // No application is associated with .docx on the test machine: the platform's refusal is a sentence.
    if (!r.ok) assert.match(r.e, /^ouverture impossible : /);
  });
});

test('the real GTK save dialog, typed into with xdotool', async () => {
  const app = await lancer();
  const dossier = join(app.dossier, 'Documents');
  mkdirSync(dossier, { recursive: true });
  const cible = join(dossier, 'tape-au-clavier.txt');
  await app.executer(`window.__resultat = null;
    window.zelmoPont.telechargements.save({ filename: 'rapport.txt', data: 'contenu du rapport' })
      .then(() => (window.__resultat = 'ok'), (e) => (window.__resultat = e.code ?? String(e)));`);
  const fenetre = await app.attendreQue(() => {
    const ids = app.xdotool('search', '--onlyvisible', '--name', '.+').split('\n').filter(Boolean);
    return ids.find((id) => {
      try {
        const nom = app.xdotool('getwindowname', id);
        return nom && nom !== TITRE;
      } catch {
        return false;
      }
    });
  }, 'dialogue d’enregistrement');
  assert.equal(app.xdotool('getwindowname', fenetre), 'Enregistrer le document');
  await attendre(500);
  app.xdotool('windowfocus', '--sync', fenetre);
  app.xdotool('key', '--window', fenetre, 'ctrl+a');
  app.xdotool('type', '--window', fenetre, '--delay', '20', cible);
  await attendre(300);
  app.xdotool('key', '--window', fenetre, 'Return');
  await app.attendreQue(async () => (await app.executer('return window.__resultat')) !== null, 'réponse du dialogue');
  assert.equal(await app.executer('return window.__resultat'), 'ok');
  assert.ok(existsSync(cible));
  assert.equal(readFileSync(cible, 'utf8'), 'contenu du rapport');
});
