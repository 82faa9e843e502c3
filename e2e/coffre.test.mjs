// A teacher's whole life with the protected vault, on the real program and a real vault file in a
// temporary data folder: first run, reloads, closing, relaunch, recovery, password change, a save
// that cannot be written, daily backups. The vault is read back with the program's own reading tool.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as attendre } from 'node:timers/promises';
import { Application, PROGRAMME, MOT_DE_PASSE, MESSAGES_ERREUR, processusVivant } from './harnais.mjs';

/** The vault's entries, read without the application. */
function lireCoffre(dossierDonnees, motDePasse) {
  const sortie = execFileSync(PROGRAMME, ['coffre', 'lire', join(dossierDonnees, 'coffre.zelmo')], {
    input: motDePasse + '\n',
    encoding: 'utf8',
  });
  return JSON.parse(sortie);
}

let app;
let dossier;
let code;
const NOUVEAU = 'ardoise-verte-42';
const TROISIEME = 'lanterne-bleue-9';

after(async () => {
  await app?.arreter();
});

async function relancer() {
  app = await Application.lancer({ dossier });
}

test('first run: creation, recovery code, identity, then the workspace; the first write follows the identity', async () => {
  app = await Application.lancer();
  dossier = app.dossier;
  await app.attendreQue(async () => (await app.texte('.ecran-coffre h1')) === 'Protégez vos données', 'écran de création');
  // A missing argument is refused before the command runs: nothing is created.
  const sansArgument = await app.commande('creer_coffre', {});
  assert.equal(sansArgument.ok, false);
  assert.match(sansArgument.e, /motDePasse/);
  assert.equal(existsSync(join(app.dossierDonnees, 'coffre.zelmo')), false);

  code = await app.premierLancement(MOT_DE_PASSE, '  Ana   Lopez ');
  assert.match(code, /\S{8,}/);
  const entrees = await app.attendreQue(() => {
    const e = lireCoffre(app.dossierDonnees, MOT_DE_PASSE);
    return e['zelmo.identite'] && e['dnmade.data'] ? e : null;
  }, 'première écriture du coffre');
  const identite = JSON.parse(entrees['zelmo.identite']);
  assert.equal(identite.nom, 'Ana Lopez');
  assert.match(identite.id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  assert.deepEqual(Object.keys(identite), ['id', 'nom']);
  assert.equal(statSync(join(app.dossierDonnees, 'coffre.zelmo')).mode & 0o777, 0o600);
});

test('a reload shows no screen and keeps every entry', async () => {
  await app.executer(`window.zelmoPont.stockage.setItem('dnmade.essai', 'avant rechargement')`);
  await app.attendreQue(() => lireCoffre(app.dossierDonnees, MOT_DE_PASSE)['dnmade.essai'], 'écriture différée');
  await app.recharger();
  assert.equal(await app.executer(`return document.querySelector('.ecran-coffre')`), null);
  assert.equal(await app.executer(`return window.zelmoPont.stockage.getItem('dnmade.essai')`), 'avant rechargement');
  assert.equal(JSON.parse(await app.executer(`return window.zelmoPont.stockage.getItem('zelmo.identite')`)).nom, 'Ana Lopez');
});

test('closing less than 400 ms after a change writes it, even a sheet changed twice within one millisecond', async () => {
  await app.executer(`window.zelmoPont.stockage.setItem('dnmade.derniere', 'tapée juste avant de fermer')`);
  // Both changes leave the same journal text behind them: the second must be written all the same.
  await app.executer(`const s = window.zelmoPont.stockage;
    s.setItem('dnmade.fiches', '[{"id":"f1","titre":"premier"}]');
    s.setItem('dnmade.fiches', '[{"id":"f1","titre":"second"}]');`);
  await app.fermer();
  const entrees = lireCoffre(app.dossierDonnees, MOT_DE_PASSE);
  assert.equal(entrees['dnmade.derniere'], 'tapée juste avant de fermer');
  assert.equal(JSON.parse(entrees['dnmade.fiches'])[0].titre, 'second');
});

test('relaunch: a wrong password is refused with its message, the right one opens', async () => {
  await relancer();
  // The unlock screen is drawn once the page has asked the shell for the vault's state.
  await app.attendreQue(async () => (await app.texte('.ecran-coffre h1')) === 'ZELMO', 'écran de déverrouillage');
  await app.deverrouiller('mauvais-mot-de-passe');
  await app.attendreQue(async () => (await app.texte('.ecran-coffre .coffre-erreur')) === MESSAGES_ERREUR['acces-refuse'], 'refus');
  await app.deverrouiller(MOT_DE_PASSE);
  await app.espacePret();
  assert.equal(await app.executer(`return window.zelmoPont.stockage.getItem('dnmade.derniere')`), 'tapée juste avant de fermer');
  // Same day: the second opening does not add a backup.
  const sauvegardes = readdirSync(join(app.dossierDonnees, 'sauvegardes'));
  assert.equal(sauvegardes.length, 1, sauvegardes.join(', '));
  assert.match(sauvegardes[0], /^coffre-\d{4}-\d{2}-\d{2}\.zelmo$/);
  await app.fermer();
});

test('the recovery code typed in lower case with spaces opens and replaces the password', async () => {
  await relancer();
  await app.cliquer('.ecran-coffre [data-role=oubli]');
  const tape = ' ' + code.toLowerCase().split('').join(' ') + ' ';
  await app.saisir('.ecran-coffre input[name=codeSecours]', tape);
  await app.saisir('.ecran-coffre input[name=motDePasse]', NOUVEAU);
  await app.saisir('.ecran-coffre input[name=confirmation]', NOUVEAU);
  await app.cliquer('.ecran-coffre button[type=submit]');
  await app.espacePret();
  await app.fermer();
  assert.throws(() => lireCoffre(app.dossierDonnees, MOT_DE_PASSE));
  assert.equal(lireCoffre(app.dossierDonnees, NOUVEAU)['dnmade.derniere'], 'tapée juste avant de fermer');
});

test('the password changed from the account dialog opens the next launch', async () => {
  await relancer();
  await app.deverrouiller(NOUVEAU);
  await app.espacePret();
  await app.cliquer('#bouton-compte');
  const rubrique = '.echange-boite [data-role=mot-de-passe]';
  await app.saisir(`${rubrique} input[name=ancien]`, NOUVEAU);
  await app.saisir(`${rubrique} input[name=nouveau]`, TROISIEME);
  await app.saisir(`${rubrique} input[name=confirmation]`, TROISIEME);
  await app.cliquer(`${rubrique} button[type=submit]`);
  await app.attendreQue(
    async () => (await app.texte(`${rubrique} .compte-message`)) === 'Mot de passe changé. Votre code de secours reste le même.',
    'mot de passe changé',
  );
  await app.fermer();
  await relancer();
  await app.deverrouiller(NOUVEAU);
  await app.attendreQue(async () => (await app.texte('.ecran-coffre .coffre-erreur')) === MESSAGES_ERREUR['acces-refuse'], 'ancien refusé');
  await app.deverrouiller(TROISIEME);
  await app.espacePret();
});

test('a save that cannot be written shows the banner and what blocks it; the first write that succeeds removes it', async () => {
  // A folder holding a file where the temporary file must go makes every write fail, even for
  // root: it is not removed (it is someone's), and the message says what blocks the save.
  const bloque = join(app.dossierDonnees, 'coffre.zelmo.provisoire');
  mkdirSync(bloque);
  writeFileSync(join(bloque, 'note.txt'), 'à quelqu’un');
  try {
    await app.executer(`window.zelmoPont.stockage.setItem('dnmade.essai', 'pendant la panne')`);
    await app.attendreQue(
      async () => (await app.texte('.bandeau-enregistrement')) === `Vos dernières modifications ne sont pas enregistrées. ${MESSAGES_ERREUR['emplacement-occupe']}`,
      'bandeau',
    );
    assert.equal(await app.executer(`return document.querySelector('.bandeau-enregistrement').getAttribute('role')`), 'alert');
    // Closing now would lose the change: the window stays and the user is asked.
    app.demanderFermeture();
    await app.attendreQue(async () => (await app.texte('.echange-boite h2')) === 'Modifications non enregistrées', 'question');
    assert.ok(app.fenetre(), 'the window stays');
    await app.cliquer('.echange-boite [data-role=rester]');
    // Asked again well after the shell's patience for an unanswered request: staying answered the
    // first one, so the page is asked again instead of the window being closed by force.
    await attendre(10500);
    app.demanderFermeture();
    await app.attendreQue(async () => (await app.texte('.echange-boite h2')) === 'Modifications non enregistrées', 'question à nouveau');
    assert.ok(app.fenetre(), 'the window still stays');
    await app.cliquer('.echange-boite [data-role=rester]');
  } finally {
    rmSync(bloque, { recursive: true });
  }
  await app.executer(`window.zelmoPont.stockage.setItem('dnmade.essai', 'après la panne')`);
  await app.attendreQue(async () => (await app.texte('.bandeau-enregistrement')) === null, 'bandeau retiré');
  await app.fermer();
  assert.equal(lireCoffre(app.dossierDonnees, TROISIEME)['dnmade.essai'], 'après la panne');
});

test('closing on the recovery code screen asks first: "Rester" keeps the code on screen, closing anyway ends the program', async () => {
  const neuve = await Application.lancer();
  try {
    await neuve.saisir('.ecran-coffre input[name=motDePasse]', MOT_DE_PASSE);
    await neuve.saisir('.ecran-coffre input[name=confirmation]', MOT_DE_PASSE);
    await neuve.cliquer('.ecran-coffre button[type=submit]');
    const codeAffiche = await neuve.attendreQue(() => neuve.texte('.ecran-coffre .coffre-code'), 'code de secours');
    neuve.demanderFermeture();
    await neuve.attendreQue(async () => (await neuve.texte('.echange-boite h2')) === 'Fermer ZELMO ?', 'question');
    assert.match(await neuve.texte('.echange-boite'), /Votre code de secours ne sera plus affiché\./);
    assert.equal(await neuve.executer('return document.activeElement.textContent'), 'Rester');
    await neuve.cliquer('.echange-boite [data-role=rester]');
    await attendre(500);
    assert.ok(neuve.fenetre(), 'the window stays');
    assert.equal(await neuve.texte('.ecran-coffre .coffre-code'), codeAffiche);

    const pid = neuve.pidProgramme();
    neuve.demanderFermeture();
    await neuve.attendreQue(async () => (await neuve.texte('.echange-boite h2')) === 'Fermer ZELMO ?', 'question à nouveau');
    // Clicked from the page: the window goes away before a driver's click could be answered.
    await neuve.executer(`setTimeout(() => document.querySelector('.echange-boite [data-role=fermer]').click(), 100)`);
    await neuve.attendreQue(() => !processusVivant(pid), 'fin du processus', 20000);
  } finally {
    await neuve.arreter();
  }
});
