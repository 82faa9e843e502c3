// Every flow of the real program with the keyboard alone, in one launch: the vault created, the
// example loaded, a sheet composed through its three steps and saved, a student's results entered,
// the restitutions exported through the native dialog, the sheet sent in a protected file and
// received back, a student's data exported then erased, the account dialog; after each screen
// change, where the focus is and that it shows. A relaunch unlocked from the keyboard finds it all.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Application, Key, MOT_DE_PASSE } from './harnais.mjs';

const require = createRequire(new URL('../ui/package.json', import.meta.url));
const XLSX = require('xlsx');

const sorties = mkdtempSync(join(tmpdir(), 'zelmo-clavier-'));
const CLASSEUR = join(sorties, 'restitutions.xlsx');
const ECHANGE = join(sorties, 'envoi.zelmo');
const DONNEES = join(sorties, 'donnees-eleve.json');
const MDP_FICHIER = 'secret partagé 2026';
const TITRE = 'Assise au clavier';

let app;
after(async () => {
  await app?.arreter();
  rmSync(sorties, { recursive: true, force: true });
});

const stocke = (cle) => app.executer(`return JSON.parse(window.zelmoPont.stockage.getItem(arguments[0]))`, cle);
const texte = (sel) => app.executer(`return document.querySelector(arguments[0])?.textContent.replace(/\\s+/g, ' ').trim() ?? null`, sel);
const rapport = (attendu) => app.attendreQue(async () => (await texte('#rapport')) === attendu, `rapport « ${attendu} »`);

/**
 * Waits for the focus on the element found by the selector, then checks that it shows: the browser
 * draws it as a keyboard focus (:focus-visible), inside the window, and a control has its ring (a
 * heading focused to start the reading has none by design).
 */
async function focusSur(selecteur) {
  const etat = () =>
    app.executer(
      `const a = document.activeElement;
       if (!a?.matches(arguments[0])) return null;
       const r = a.getBoundingClientRect();
       const s = getComputedStyle(a);
       return { visible: a.matches(':focus-visible'), dansLaFenetre: r.width > 0 && r.bottom > 0 && r.top < innerHeight,
         titre: /^H[1-6]$/.test(a.tagName), anneau: s.outlineStyle !== 'none' || s.boxShadow !== 'none', texte: a.textContent.trim() };`,
      selecteur,
    );
  let f;
  try {
    f = await app.attendreQue(etat, `focus sur ${selecteur}`);
  } catch (e) {
    const ou = await app.executer(`const a = document.activeElement; return a ? a.tagName + '#' + a.id + '.' + a.className : 'aucun'`);
    throw new Error(`${e.message} (il est sur ${ou})`);
  }
  assert.equal(f.visible, true, `${selecteur} : focus non visible`);
  assert.equal(f.dansLaFenetre, true, `${selecteur} : hors de la fenêtre`);
  if (!f.titre) assert.equal(f.anneau, true, `${selecteur} : aucun anneau`);
  return f.texte;
}

/** Waits for the page reloaded by the step just done (a reception, an erasure). */
async function rechargee(action) {
  await app.executer('window.__ancienne = true');
  await action();
  await app.attendreQue(() => app.executer('return !window.__ancienne'), 'nouvelle page', 30000);
  await app.espacePret();
}

test('every flow with the keyboard alone in the real program, kept after a relaunch', async (t) => {
  app = await Application.lancer({ dialogues: [CLASSEUR, ECHANGE, ECHANGE, DONNEES] });
  const appuyer = (...touches) => app.appuyer(...touches);
  const allerA = (selecteur) => app.allerA(selecteur);
  let id;
  let eleve;

  await t.test('the vault created and named, the example loaded', async () => {
    await focusSur('.ecran-coffre input[name=motDePasse]');
    await appuyer(MOT_DE_PASSE, Key.TAB, MOT_DE_PASSE, Key.ENTER);
    assert.equal(await focusSur('.ecran-coffre h1'), 'Notez votre code de secours');
    await appuyer(Key.TAB);
    await focusSur('.ecran-coffre .coffre-code');
    await appuyer(Key.TAB, Key.SPACE, Key.ENTER);
    await focusSur('.ecran-coffre input[name=nom]');
    await appuyer('Ana Lopez', Key.ENTER);
    await app.espacePret();
    // The workspace opens on its welcome panel, the focus at its start.
    assert.equal(await focusSur('.accueil-vide h2'), 'Pour commencer, il vous faut un référentiel');
    await allerA('#bDemo2');
    await appuyer(Key.ENTER);
    await focusSur('#liste-titre');
    await app.attendreQue(async () => (await stocke('dnmade.fiches'))?.length > 0, 'exemple chargé');
  });

  await t.test('a sheet composed through its three steps and saved', async () => {
    await allerA('#liste-nouvelle');
    await appuyer(Key.ENTER);
    assert.equal(await focusSur('#etape-titre'), "L'évaluation");
    await appuyer(Key.TAB, TITRE, Key.TAB, 'Trois maquettes au 1/5.');
    await allerA('#ed-liv-0');
    await appuyer(Key.SPACE);
    const parTexte = (sel, libelle) =>
      app.executer(`return '#' + [...document.querySelectorAll(arguments[0])].find((b) => b.textContent.trim().startsWith(arguments[1])).id`, sel, libelle);
    await allerA(await parTexte('[id^=ed-promo-]', 'DNO2'));
    await appuyer(Key.ENTER);
    await allerA(await parTexte('[id^=ed-ue-]', 'METHODOLOGIES'));
    await appuyer(Key.ENTER);
    await allerA('#etape-suivante');
    await appuyer(Key.ENTER);

    // Step 2: the first three competencies of the list, ticked with Space.
    assert.equal(await focusSur('#etape-titre'), 'Compétences');
    const cases = await app.executer(`return [...document.querySelectorAll('[id^=comp-C]')].slice(0, 3).map((c) => '#' + c.id)`);
    for (const c of cases) {
      await allerA(c);
      await appuyer(Key.SPACE);
    }
    assert.match(await texte('#etape-2 .etape-resume'), /^3 retenues sur \d+ au S\d$/);
    await allerA('#etape-suivante');
    await appuyer(Key.ENTER);

    // Step 3: the third line taken, carried onto the second with the arrows, dropped; a deliverable
    // carried onto the group; its wording typed.
    assert.equal(await focusSur('#etape-titre'), 'Formulation');
    const codes = await app.executer(`return [...document.querySelectorAll('.chip-comp .code')].map((c) => c.textContent)`);
    const puce = `#chip-${codes[2].replace('.', '-')}`;
    await allerA(puce);
    await appuyer(Key.ENTER, Key.ARROW_UP);
    await rapport(`Vers ${codes[1]} : Entrée pour réunir ici.`);
    await appuyer(Key.ENTER);
    await rapport(`${codes[2]} réunie : OP 1 (${codes[1]} + ${codes[2]}).`);
    await focusSur(puce);
    await allerA('.ligne.op textarea');
    await appuyer("Argumenter son projet à l'oral");
    await allerA('#palette-0');
    await appuyer(Key.SPACE, Key.ARROW_DOWN, Key.ENTER);
    await rapport(`« Carnet de projet » associé à OP 1 (${codes[1]} + ${codes[2]}).`);
    assert.equal(await texte('#etape-3 .etape-resume'), '2 lignes · 1 regroupement · 1 formulée');

    // Saved: back to the list, the focus on the sheet's row.
    await allerA('#etape-enregistrer');
    await appuyer(Key.ENTER);
    await rapport("Évaluation enregistrée — le Word et l'Excel se génèrent d'ici, quand tu veux.");
    const fiche = (await stocke('dnmade.fiches')).find((f) => f.titre === TITRE);
    assert.ok(fiche, 'évaluation enregistrée');
    id = fiche.id;
    assert.deepEqual([fiche.consignes, fiche.livrables, fiche.items.map((i) => i.code)], ['Trois maquettes au 1/5.', ['Carnet de projet'], codes]);
    assert.deepEqual(fiche.ops.map((o) => [o.libelle, o.livrables]), [["Argumenter son projet à l'oral", ['Carnet de projet']]]);
    await focusSur(`#fiche-${id}`);
  });

  await t.test("a student's results entered on the gauges, then the list again", async () => {
    assert.ok(id, 'évaluation composée');
    await allerA(`#menu-${id}`);
    await appuyer(Key.ENTER);
    await focusSur(`#evaluer-${id}`);
    await appuyer(Key.ENTER);
    assert.equal(await focusSur('#etape-titre'), 'Élèves');
    // The two lines of the first student, then the first line of the second.
    const [j1, j2] = await app.executer(`return [...document.querySelectorAll('tbody tr:first-child .jauge')].map((j) => '#' + j.id)`);
    const j3 = await app.executer(`return '#' + document.querySelector('tbody tr:nth-child(2) .jauge').id`);
    eleve = await app.executer(`return document.querySelector(arguments[0]).closest('tr').querySelector('th').textContent.trim()`, j1);
    await allerA(j1);
    await appuyer(Key.END, Key.TAB, Key.ARROW_RIGHT, Key.ARROW_RIGHT);
    await focusSur(j2);
    await allerA(j3);
    await appuyer(Key.END, Key.ARROW_LEFT);
    assert.deepEqual(
      await app.executer(`return [...arguments].map((s) => document.querySelector(s).getAttribute('aria-valuetext'))`, j1, j2, j3),
      ['Très bonne maîtrise', 'Fragile', 'Satisfaisant'],
    );
    await allerA('#etape-enregistrer');
    await appuyer(Key.ENTER);
    await rapport('Évaluation et résultats mis à jour.');
    await allerA('#ed-retour');
    await appuyer(Key.ENTER);
    await focusSur(`#fiche-${id}`);
  });

  await t.test('the restitutions exported through the native dialog', async () => {
    await allerA(`#menu-${id}`);
    await appuyer(Key.ENTER);
    await allerA(`#export-${id}-rest-xlsx`);
    await appuyer(Key.ENTER);
    // Not every student is evaluated: the warning first, its action focused.
    await focusSur('#export-quand-meme');
    await appuyer(Key.ENTER);
    // The announcement about students' data holds the focus; Escape gives it back to the menu.
    await focusSur('.annonce-export [data-role=ouvrir]');
    assert.match(await texte('.annonce-export p'), new RegExp(`^Document enregistré : S\\d - DNO2 - ${TITRE} - restitutions\\.xlsx$`));
    const grille = XLSX.utils.sheet_to_json(XLSX.read(readFileSync(CLASSEUR)).Sheets['Grille classe'], { header: 1, defval: '' });
    assert.ok(grille.some((l) => l[0] === eleve && l.includes('Très bonne maîtrise')), `${eleve} et son niveau dans le classeur`);
    await appuyer(Key.ESCAPE);
    await focusSur(`#menu-${id}`);
    assert.equal(await app.executer(`return document.querySelector('.annonce-export')`), null);
  });

  await t.test('the sheet sent in a protected file, renamed, then received back', async () => {
    await allerA('#bouton-echange');
    await appuyer(Key.ENTER);
    await focusSur('.echange-choix [data-role=envoyer]');
    await appuyer(Key.ENTER);
    await focusSur('.echange-boite input[type=search]');
    await appuyer(TITRE);
    await allerA(`.echange-ligne[data-fiche="${id}"] input`);
    await appuyer(Key.SPACE);
    await allerA('.echange-option [data-role=eleves]');
    await appuyer(Key.SPACE);
    await allerA('.echange-boite input[name=mdp]');
    assert.equal(await texte('.echange-boite [data-role=creer]'), 'Créer le fichier (1)');
    // Enter in the second field creates the file.
    await appuyer(MDP_FICHIER, Key.TAB, MDP_FICHIER, Key.ENTER);
    await app.attendreQue(async () => (await app.executer(`return document.querySelector('.echange-boite')`)) === null, 'fichier créé', 30000);
    await focusSur('#bouton-echange');
    assert.equal(JSON.parse(readFileSync(ECHANGE, 'utf8')).format, 'zelmo-coffre');

    // Renamed from its first step, so that the file has something to give back.
    await allerA(`#fiche-${id}`);
    await appuyer(Key.ENTER);
    await focusSur('#etape-titre');
    await allerA('#etape-1');
    await appuyer(Key.ENTER);
    assert.equal(await focusSur('#etape-titre'), "L'évaluation");
    await allerA('#ed-titre');
    await app.combiner(Key.CONTROL, 'a');
    await appuyer('Assise pliante');
    await allerA('#etape-enregistrer');
    await appuyer(Key.ENTER);
    await rapport('Évaluation mise à jour.');
    await allerA('#ed-retour');
    await appuyer(Key.ENTER);
    await focusSur(`#fiche-${id}`);

    await allerA('#bouton-echange');
    await appuyer(Key.ENTER);
    await allerA('.echange-choix [data-role=recevoir]');
    await appuyer(Key.ENTER);
    await app.attendreQue(async () => (await texte('.echange-boite h2')) === 'Fichier protégé', 'mot de passe demandé', 20000);
    await focusSur('.echange-boite input[type=password]');
    await appuyer(MDP_FICHIER, Key.ENTER);
    await app.attendreQue(async () => (await texte('.echange-boite h2')) === 'Ce que ce fichier changerait', 'aperçu', 20000);
    await focusSur('.echange-liste input[type=checkbox]');
    await appuyer(Key.SPACE);
    await allerA('.echange-boite [data-role=appliquer]');
    assert.equal(await texte('.echange-boite [data-role=appliquer]'), 'Appliquer (1)');
    await rechargee(() => appuyer(Key.ENTER));
    await focusSur('#liste-titre');
    assert.equal((await stocke('dnmade.fiches')).find((f) => f.id === id).titre, TITRE);
  });

  await t.test("a student's data exported, then the student erased", async () => {
    assert.ok(eleve, 'résultats saisis');
    await allerA('#t-saved');
    for (let i = 0; i < 8 && (await app.executer('return document.activeElement.id')) !== 't-set'; i++) await appuyer(Key.ARROW_RIGHT);
    await focusSur('#t-set');
    assert.equal(await app.executer(`return document.getElementById('v-set').hidden`), false);
    await allerA('#bouton-donnees-eleve');
    await appuyer(Key.ENTER);
    await focusSur('.echange-boite select');
    // Typing a name picks it in the list.
    await appuyer(eleve);
    assert.match(await app.executer(`const s = document.querySelector('.echange-boite select'); return s.options[s.selectedIndex].textContent`), new RegExp(`^${eleve} \\(`));
    await allerA('.echange-boite [data-role=exporter]');
    await appuyer(Key.ENTER);
    await app.attendreQue(() => app.texte('.echange-boite [role=status]:not([hidden])'), 'export enregistré', 20000);
    const exporte = JSON.parse(readFileSync(DONNEES, 'utf8'));
    assert.equal(exporte.eleve.nom, eleve);
    assert.deepEqual(Object.values(exporte.evaluations.find((e) => e.titre === TITRE)?.resultats.n ?? {}).sort(), [1, 3]);

    // The erasure asks first, the focus on "Annuler"; the next control erases.
    await allerA('.echange-boite [data-role=effacer]');
    await appuyer(Key.ENTER);
    await app.attendreQue(() => app.executer(`const b = [...document.querySelectorAll('.echange-boite')]; return b.length === 2 && (b[1].dataset.derniere = '1')`), 'confirmation');
    assert.equal(await focusSur('.echange-boite[data-derniere] button'), 'Annuler');
    await appuyer(Key.TAB);
    assert.equal(await focusSur('.echange-boite[data-derniere] button.danger'), 'Effacer définitivement');
    await rechargee(() => appuyer(Key.ENTER));
    await focusSur('#liste-titre');
    assert.equal(JSON.stringify(await stocke('dnmade.promos')).includes(eleve), false);
  });

  await t.test('the account dialog: the name changed, closed with Escape', async () => {
    await allerA('#bouton-compte');
    await appuyer(Key.ENTER);
    await focusSur('.echange-boite input[name=nom]');
    await app.combiner(Key.CONTROL, 'a');
    await appuyer('Ana Lopez-Vidal', Key.ENTER);
    await app.attendreQue(async () => /^Nom enregistré\./.test(await texte('[data-role=nom] .compte-message')), 'nom enregistré');
    await appuyer(Key.ESCAPE);
    await focusSur('#bouton-compte');
  });

  await t.test('after a relaunch unlocked from the keyboard, everything is there', async () => {
    await app.fermer();
    app = await Application.lancer({ dossier: app.dossier });
    await focusSur('.ecran-coffre input[name=motDePasse]');
    await appuyer(MOT_DE_PASSE, Key.ENTER);
    await app.espacePret();
    await focusSur('#liste-titre');
    const fiche = (await stocke('dnmade.fiches')).find((f) => f.id === id);
    assert.equal(fiche.titre, TITRE);
    assert.deepEqual(Object.values(fiche.res).map((r) => Object.values(r.n ?? {}).sort()).filter((n) => n.length), [[2]]);
    assert.equal(JSON.stringify(await stocke('dnmade.promos')).includes(eleve), false);
    assert.equal((await stocke('zelmo.identite')).nom, 'Ana Lopez-Vidal');
    assert.ok(existsSync(join(app.dossierDonnees, 'coffre.zelmo')));
  });
});
