// A family's erasure request on the real program: the teacher opens Paramètres › Données des élèves,
// erases one student, closes; the vault file read back without the application holds her name and
// id nowhere but in free texts, in every entry (promotions, sheets, hand-typed lists, the draft, the
// example snapshot, the journal).
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Application, MOT_DE_PASSE, PROGRAMME } from './harnais.mjs';

const NOM = 'Capucine Verdier';
const ID = 's-capucine-41';

function lireCoffre(dossierDonnees) {
  const sortie = execFileSync(PROGRAMME, ['coffre', 'lire', join(dossierDonnees, 'coffre.zelmo')], {
    input: MOT_DE_PASSE + '\n',
    encoding: 'utf8',
    maxBuffer: 256 * 1024 * 1024, // the example's entries run to several megabytes
  });
  return JSON.parse(sortie);
}

function entreesInitiales() {
  // The promotion carries the name its diploma gives it (DN MADE mention Objet: DNO); a stale name
  // would be corrected, and stored, at the workspace's start.
  const promos = [{
    id: 'p1', diplomeId: 'd0', debut: 2025, nom: 'DNO-2025-2028',
    liste: [{ id: ID, nom: NOM }, { id: 's-hugo-2', nom: 'Hugo Marchal' }], eleves: `${NOM}\nHugo Marchal`,
  }];
  const res = (n) => ({ n: { 'one:C1': n }, obs: { 'one:C1': 'Net.' }, appr: 'Régulier.' });
  const fiches = [
    { id: 'f1', titre: 'Workshop', semestre: 'S1', classes: ['DNO-2025-2028'], classe: 'DNO-2025-2028', promoId: 'p1', items: [], ops: [],
      consignes: `Binômes : ${NOM} avec Hugo Marchal.`, res: { [ID]: res(2), 's-hugo-2': res(1) }, eleveIds: [ID, 's-hugo-2'] },
    { id: 'f2', titre: 'Revue', semestre: 'S2', classes: ['DNO-2025-2028'], classe: 'DNO-2025-2028', promoId: 'p1', items: [], ops: [],
      res: { [ID]: res(3) } },
    { id: 'f3', titre: 'Atelier ouvert', semestre: 'S2', classes: [], classe: '', items: [], ops: [],
      eleves: `Inès Caron\n\n${NOM.toUpperCase()}\nJules Fabre`, res: { libre0: res(0), libre1: res(1), libre2: res(2) } },
  ];
  return {
    'dnmade.modules': JSON.stringify({ base: true, eleves: true }),
    'dnmade.promos': JSON.stringify(promos),
    'dnmade.fiches': JSON.stringify(fiches),
    'dnmade.draft': JSON.stringify(fiches[0]),
    'zelmo.exemple': JSON.stringify({ avant: {}, apres: { 'dnmade.promos': JSON.stringify(promos), 'dnmade.fiches': JSON.stringify(fiches) } }),
  };
}

const LIBRES = new Set(['consignes', 'appr', 'obs', 'titre']);
const cle = (t) => t.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase().replace(/\s+/g, ' ');

/** Every structured text of the entries (nested JSON opened, keys included), free texts left out. */
function textes(v, sortie = []) {
  if (typeof v === 'string') {
    try {
      const j = JSON.parse(v);
      if (j !== null && typeof j === 'object') return textes(j, sortie);
    } catch {
      // text
    }
    sortie.push(v);
  } else if (Array.isArray(v)) v.forEach((x) => textes(x, sortie));
  else if (v !== null && typeof v === 'object') {
    for (const [k, x] of Object.entries(v)) {
      sortie.push(k);
      if (!LIBRES.has(k)) textes(x, sortie);
    }
  }
  return sortie;
}

let app;
after(async () => {
  await app?.arreter();
});

test('a student exported, then erased from Paramètres: the file holds her results, the vault holds her nowhere but in free texts', async (t) => {
  const sorties = mkdtempSync(join(tmpdir(), 'zelmo-droits-'));
  t.after(() => rmSync(sorties, { recursive: true, force: true }));
  const fichierExport = join(sorties, 'export.json');
  app = await Application.lancer({ dialogues: [fichierExport] });
  await app.premierLancement();

  // The example, loaded twice with a sheet of the teacher's own between, then removed: her sheet
  // and the example promotion it uses stay.
  await app.cliquer('#t-set');
  await app.cliquer('#bDemo');
  await app.attendreElement('#liste-nouvelle + .retrait-exemple');
  const promoExemple = await app.executer(`const s = window.zelmoPont.stockage;
    const promo = JSON.parse(s.getItem('dnmade.promos'))[0];
    const fiches = JSON.parse(s.getItem('dnmade.fiches'));
    fiches.unshift({ id: 't-mien', titre: 'Mon workshop', semestre: 'S1', promoId: promo.id, classes: [promo.nom], classe: promo.nom, items: [], ops: [], res: {} });
    s.setItem('dnmade.fiches', JSON.stringify(fiches));
    return promo.id;`);
  await app.attendreQue(() => lireCoffre(app.dossierDonnees)['dnmade.fiches'].includes('t-mien'), 'fiche de l’enseignante écrite');
  await app.recharger();
  await app.cliquer('#t-set');
  await app.attendreElement('#bDemo + .retrait-exemple');
  await app.cliquer('#bDemo');
  await app.cliquer('#liste-nouvelle + .retrait-exemple');
  const bilan = await app.executer(`return [...document.querySelectorAll('.echange-boite p')].filter((p) => !p.hidden).map((p) => p.textContent)`);
  assert.ok(bilan.includes("1 promotion(s) d'exemple sont gardées, car vos évaluations s'y rattachent."), bilan.join(' | '));
  await app.executer(`window.__ancienne = true;
    [...document.querySelectorAll('.echange-boite button')].find((b) => b.textContent === "Retirer l'exemple").click()`);
  await app.attendreQue(() => app.executer('return !window.__ancienne'), 'rechargement après retrait');
  await app.espacePret();
  const apresRetrait = await app.executer(`const s = window.zelmoPont.stockage;
    return [JSON.parse(s.getItem('dnmade.fiches')).map((f) => f.id), JSON.parse(s.getItem('dnmade.promos')).map((p) => p.id),
      s.getItem('zelmo.exemple'), document.querySelectorAll('.retrait-exemple').length]`);
  assert.deepEqual(apresRetrait, [['t-mien'], [promoExemple], null, 0]);

  await app.executer(
    `for (const [c, v] of Object.entries(arguments[0])) window.zelmoPont.stockage.setItem(c, v);`,
    entreesInitiales(),
  );
  await app.attendreQue(() => lireCoffre(app.dossierDonnees)['zelmo.exemple'], 'entrées initiales écrites');
  await app.recharger();

  await app.cliquer('#t-set');
  await app.cliquer('#bouton-donnees-eleve');
  const options = await app.executer(`return [...document.querySelectorAll('.echange-boite select option')].map((o) => o.textContent)`);
  assert.deepEqual(options, [
    `${NOM} (DNO-2025-2028)`, `${NOM.toUpperCase()} (liste saisie à la main)`, 'Hugo Marchal (DNO-2025-2028)',
    'Inès Caron (liste saisie à la main)', 'Jules Fabre (liste saisie à la main)',
  ]);
  // The export, through the native save dialog (answered by the test script).
  await app.cliquer('.echange-boite [data-role=exporter]');
  const statut = await app.attendreQue(() => app.texte('.echange-boite [role=status]:not([hidden])'), 'export enregistré');
  assert.equal(statut, `Données de ${NOM} enregistrées (2 évaluation(s)). Ce fichier n'est pas protégé : remettez-le directement à l'élève ou à sa famille.`);
  const exporte = JSON.parse(readFileSync(fichierExport, 'utf8'));
  const initiales = JSON.parse(entreesInitiales()['dnmade.fiches']);
  assert.equal(exporte.format, 'zelmo-donnees-eleve');
  assert.deepEqual(exporte.eleve, { nom: NOM, promotions: ['DNO-2025-2028'] });
  assert.deepEqual(exporte.evaluations.map((e) => [e.titre, e.resultats]), [['Workshop', initiales[0].res[ID]], ['Revue', initiales[1].res[ID]]]);
  assert.match(readFileSync(app.scriptDialogues + '.journal', 'utf8'), /Données ZELMO - Capucine Verdier - \d{4}-\d{2}-\d{2}\.json/);

  await app.cliquer('.echange-boite [data-role=effacer]');
  const confirmation = await app.executer(
    `return [...document.querySelectorAll('.echange-boite')].at(-1).querySelector('p').textContent`,
  );
  assert.equal(confirmation, `${NOM} sera retiré(e) de 1 promotion(s) et de 4 évaluation(s), brouillon en cours compris.`);
  await app.executer(`window.__ancienne = true;`);
  await app.executer(
    `[...[...document.querySelectorAll('.echange-boite')].at(-1).querySelectorAll('button')].find((b) => b.textContent === 'Effacer définitivement').click()`,
  );
  // The replacement reloads the interface once written.
  await app.attendreQue(() => app.executer('return !window.__ancienne'), 'rechargement après effacement');
  await app.espacePret();
  await app.fermer();

  const entrees = lireCoffre(app.dossierDonnees);
  const trouves = textes(entrees).filter((t) => t.includes(ID) || cle(t).includes(cle(NOM)));
  assert.deepEqual(trouves, []);
  // Her name stays only where the teacher typed it, as the confirmation says.
  assert.match(entrees['dnmade.fiches'], /Binômes : Capucine Verdier/);
  const f3 = JSON.parse(entrees['dnmade.fiches']).find((f) => f.id === 'f3');
  assert.equal(f3.eleves, 'Inès Caron\nJules Fabre');
  assert.deepEqual(Object.keys(f3.res), ['libre0', 'libre1']);
  assert.equal(f3.res.libre1.n['one:C1'], 2);
});
