// One running copy per data folder: a second launch on the folder of a running program says so in
// a short message and leaves (status 0) without touching anything; the first one goes on writing
// its vault, and once it has ended the folder can be opened again.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { Application, PROGRAMME, MOT_DE_PASSE } from './harnais.mjs';

let app;
after(async () => {
  await app?.arreter();
});

function lireCoffre(dossierDonnees, motDePasse) {
  const sortie = execFileSync(PROGRAMME, ['coffre', 'lire', join(dossierDonnees, 'coffre.zelmo')], {
    input: motDePasse + '\n',
    encoding: 'utf8',
  });
  return JSON.parse(sortie);
}

/** Names, sizes and modification times of everything in the data folder. */
function etatDuDossier(dossier) {
  const decrire = (chemin) =>
    readdirSync(chemin, { withFileTypes: true })
      .map((e) => {
        const complet = join(chemin, e.name);
        const s = statSync(complet);
        const ligne = `${e.name} ${s.size} ${s.mtimeMs}`;
        return e.isDirectory() ? [ligne, ...decrire(complet).map((l) => `${e.name}/${l}`)] : [ligne];
      })
      .flat()
      .sort();
  return decrire(dossier);
}

test('a second launch on the same data folder says "ZELMO est déjà ouvert." and leaves everything as it was', async () => {
  app = await Application.lancer();
  await app.premierLancement();
  await app.executer(`window.zelmoPont.stockage.setItem('dnmade.essai', 'avant la seconde copie')`);
  await app.attendreQue(() => lireCoffre(app.dossierDonnees, MOT_DE_PASSE)['dnmade.essai'], 'écriture différée');
  const avant = etatDuDossier(app.dossierDonnees);
  const coffreAvant = readFileSync(join(app.dossierDonnees, 'coffre.zelmo'));

  // The second copy: the same user, the same data folder, no automation.
  const seconde = spawn(PROGRAMME, [], { env: app.env, stdio: ['ignore', 'ignore', 'pipe'] });
  let erreurs = '';
  seconde.stderr.on('data', (d) => (erreurs += d));
  const fin = new Promise((ok) => seconde.once('exit', (code, signal) => ok({ code, signal })));
  // Its message is a window of its own, titled "ZELMO" (the running window is "ZELMO 0.3.0").
  const message = await app.attendreQue(() => app.fenetre('ZELMO'), 'message « déjà ouvert »');
  assert.ok(message);
  assert.deepEqual(etatDuDossier(app.dossierDonnees), avant, 'nothing touched while the message is shown');
  // The message's button, as a user would press it.
  app.xdotool('windowfocus', '--sync', message);
  app.xdotool('key', '--window', message, 'Return');
  const { code, signal } = await Promise.race([
    fin,
    new Promise((_, ko) => setTimeout(() => ko(new Error('la seconde copie ne se termine pas')), 15000)),
  ]);
  assert.equal(signal, null);
  assert.equal(code, 0);
  assert.match(erreurs, /ZELMO est déjà ouvert/);
  assert.deepEqual(etatDuDossier(app.dossierDonnees), avant, 'nothing touched');
  assert.deepEqual(readFileSync(join(app.dossierDonnees, 'coffre.zelmo')), coffreAvant);

  // The first copy goes on writing its vault.
  await app.executer(`window.zelmoPont.stockage.setItem('dnmade.essai', 'après la seconde copie')`);
  await app.attendreQue(
    () => lireCoffre(app.dossierDonnees, MOT_DE_PASSE)['dnmade.essai'] === 'après la seconde copie',
    'écriture de la première copie',
  );
  assert.ok(app.fenetre(), 'the first window is still there');
  await app.fermer();

  // Once it has ended, the folder opens again.
  app = await Application.lancer({ dossier: app.dossier });
  await app.deverrouiller(MOT_DE_PASSE);
  await app.espacePret();
  assert.equal(await app.executer(`return window.zelmoPont.stockage.getItem('dnmade.essai')`), 'après la seconde copie');
  await app.fermer();
});
