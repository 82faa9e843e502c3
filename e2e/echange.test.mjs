// The exchange between two installations through the real program: a teacher sends two sheets, the
// framework and their students' results in a protected file saved through the scripted native
// dialog; a second installation (its own data folder) receives it through the scripted open
// dialog in one reception (the framework creates the diploma the results hang on), and still has
// everything after a relaunch. The sender's vault is not touched by sending.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as attendre } from 'node:timers/promises';
import { Application } from './harnais.mjs';

const apps = [];
const partage = mkdtempSync(join(tmpdir(), 'zelmo-echange-'));
after(async () => {
  for (const a of apps) await a.arreter();
  rmSync(partage, { recursive: true, force: true });
});

const MOT_DE_PASSE_FICHIER = 'secret partagé 2026';
const lire = (entrees, cle) => (entrees[cle] === undefined ? undefined : JSON.parse(entrees[cle]));

async function entrees(app) {
  const r = await app.commande('lire_coffre');
  assert.equal(r.ok, true);
  return r.v;
}

/** Receives the file the open dialog gives; types the password; returns the ticks, then applies. */
async function recevoir(app) {
  await app.cliquer('#bouton-echange');
  await app.cliquer('.echange-choix [data-role=recevoir]');
  await app.attendreQue(async () => (await app.texte('.echange-boite h2')) === 'Fichier protégé', 'mot de passe demandé');
  await app.saisir('.echange-boite input[type=password]', MOT_DE_PASSE_FICHIER);
  await app.cliquer('.echange-boite button[type=submit]');
  await app.attendreQue(async () => (await app.texte('.echange-boite h2')) === 'Ce que ce fichier changerait', 'aperçu');
  const apercu = await app.executer(`return {
    coches: [...document.querySelectorAll('.echange-liste input[type=checkbox]')].map((i) => [i.dataset.role ?? 'ligne', i.checked]),
    appliquer: document.querySelector('.echange-boite [data-role=appliquer]').textContent }`);
  // Applying writes the entries and reloads the page.
  await app.executer(`window.__avantRechargement = true; document.querySelector('.echange-boite [data-role=appliquer]').click()`);
  await app.attendreQue(async () => (await app.executer('return window.__avantRechargement === undefined && document.documentElement.dataset.espaceTravail === "pret"')) === true, 'rechargement');
  return apercu;
}

test('two installations: sent from one vault, received into another, kept after a relaunch', async (t) => {
  // The file passed from one teacher to the other: where the sender's save dialog puts it, and
  // what the receiver's open dialog chooses.
  const fichier = join(partage, 'evaluations-ana.zelmo');
  let fiches;
  let referentielAna;
  const ana = await Application.lancer({ dialogues: [fichier] });
  apps.push(ana);
  await ana.premierLancement(undefined, 'Ana Lopez');

  await t.test('the sender loads the example and sends two sheets, the framework and the results', async () => {
    await ana.attendreElement('main > .accueil-vide');
    await ana.cliquer('#bDemo2');
    await ana.attendreQue(async () => (await ana.executer(`return document.querySelector('.accueil-vide')`)) === null, 'panneau retiré');
    await ana.attendreQue(async () => (lire(await entrees(ana), 'dnmade.fiches') ?? []).length >= 2, 'exemple enregistré');
    await ana.attendreEcriture(); // the example's last changes written too
    const avant = readFileSync(join(ana.dossierDonnees, 'coffre.zelmo'));
    fiches = lire(await entrees(ana), 'dnmade.fiches');
    const record = lire(await entrees(ana), 'dnmade.data');
    const d = record.diplomes.find((x) => x.id === record.activeDiplome);
    referentielAna = { nom: d.nom, mention: d.mention, competences: record.refs[d.id].competences.length };
    assert.equal(await ana.executer(`return document.getElementById('bouton-echange').title`), 'Vous êtes identifié·e comme Ana Lopez');

    await ana.cliquer('#bouton-echange');
    await ana.cliquer('.echange-choix [data-role=envoyer]');
    await ana.cliquer('.echange-liste .echange-ligne[data-diplome] input');
    await ana.cliquer(`.echange-liste .echange-ligne[data-fiche="${fiches[0].id}"] input`);
    await ana.cliquer(`.echange-liste .echange-ligne[data-fiche="${fiches[1].id}"] input`);
    await ana.cliquer('.echange-option [data-role=eleves]');
    await ana.saisir('.echange-boite input[name=mdp]', MOT_DE_PASSE_FICHIER);
    await ana.saisir('.echange-boite input[name=confirmation]', MOT_DE_PASSE_FICHIER);
    assert.equal(await ana.texte('.echange-boite [data-role=creer]'), 'Créer le fichier (3)');
    await ana.cliquer('.echange-boite [data-role=creer]');
    await ana.attendreQue(async () => (await ana.executer(`return document.querySelector('.echange-boite')`)) === null, 'fichier créé');
    assert.ok(existsSync(fichier));
    assert.equal(JSON.parse(readFileSync(fichier, 'utf8')).format, 'zelmo-coffre');
    const journal = readFileSync(ana.scriptDialogues + '.journal', 'utf8');
    assert.match(journal.split('\n')[0], /^enregistrement\tevaluations\.zelmo\t/);
    await attendre(1000);
    assert.ok(readFileSync(join(ana.dossierDonnees, 'coffre.zelmo')).equals(avant), 'le coffre de l’expéditeur est inchangé');
  });

  assert.ok(fiches, 'the sender has sent');
  const [f1, f2] = fiches;
  await ana.arreter();

  const ben = await Application.lancer({ dialogues: [fichier] });
  apps.push(ben);
  await ben.premierLancement(undefined, 'Ben Roy');

  await t.test('the receiver takes the framework, the sheets and the results in one reception', async () => {
    const apercu = await recevoir(ben);
    assert.deepEqual(apercu, {
      coches: [['ligne', true], ['ligne', true], ['resultats', true], ['ligne', true], ['resultats', true]],
      appliquer: 'Appliquer (5)',
    });
  });

  await t.test('after a relaunch the second vault has the sheets, the framework and the results', async () => {
    await ben.fermer();
    const relance = await Application.lancer({ dossier: ben.dossier });
    apps.push(relance);
    await relance.deverrouiller();
    const e = await entrees(relance);
    const recues = lire(e, 'dnmade.fiches');
    assert.deepEqual(recues.map((f) => [f.id, f.titre]), [[f1.id, f1.titre], [f2.id, f2.titre]]);
    const promos = lire(e, 'dnmade.promos');
    assert.equal(promos.length, 1);
    for (const [i, f] of [f1, f2].entries()) {
      assert.deepEqual(Object.keys(recues[i].res).sort(), Object.keys(f.res).sort());
      assert.equal(recues[i].promoId, promos[0].id);
    }
    // The fresh installation's empty diploma became the sender's, with the framework ready to use.
    const record = lire(e, 'dnmade.data');
    const diplome = record.diplomes.find((x) => x.nom === referentielAna.nom && x.mention === referentielAna.mention);
    assert.ok(diplome, 'le diplôme est reçu');
    assert.equal(record.refs[diplome.id].competences.length, referentielAna.competences);
    assert.equal(await relance.executer(`return document.querySelector('.accueil-vide')`), null);
  });
});
