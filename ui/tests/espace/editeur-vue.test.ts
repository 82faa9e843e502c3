// @vitest-environment jsdom
// The editor's views in a document: the keyboard path of step 3 (take, choose, drop, give up,
// detach, deliverables) and what it announces; the "Autre livrable…" question and its ways out;
// unticking a competency that carries results, in two clicks; the confirmations' six-second lapse.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Fiche, Item } from '../../espace/modele/types';
import { afficherOnglet, demarrerCadre } from '../../espace/vues/cadre';
import { atelier } from './atelier';

const item = (code: string, autres: Partial<Item> = {}): Item => ({ code, ecs: [], libelle: '', livrables: [], op: '', coef: 1, ...autres });

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  document.body.replaceChildren();
});

function editeur(etape: number, brouillon: Partial<Fiche>) {
  const { E, m } = atelier({ brouillon: { semestre: 'S3', livrables: ['Carnet de projet', 'Planches de projet'], ...brouillon } });
  const c = demarrerCadre(E);
  c.ui.step = etape;
  afficherOnglet(c, 'new');
  return { E, m, c };
}

const $ = (sel: string) => document.querySelector<HTMLElement>(sel)!;
const touche = (sel: string, key: string) => $(sel).dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
const rapport = () => {
  vi.advanceTimersByTime(100);
  return document.getElementById('rapport')!.textContent;
};
/** Unticks a competency's box at step 2, as a click does. */
const decocher = (sel: string) => {
  ($(sel) as HTMLInputElement).checked = false;
  $(sel).dispatchEvent(new Event('change'));
};
const lignes = () =>
  [...document.querySelectorAll('.ligne')].map((l) =>
    [l.querySelector('.op-rang')?.textContent, ...[...l.querySelectorAll('.chip-comp .code')].map((x) => x.textContent)].filter(Boolean).join(' '));

describe('step 3 with the keyboard', () => {
  const trois = () => editeur(3, { items: [item('C4.1'), item('C4.3'), item('C10.3')] });

  it('takes a chip with Enter, walks the other lines with the arrows, joins with Enter, and says each step', () => {
    trois();
    $('#chip-C4-1').focus();
    touche('#chip-C4-1', 'Enter');
    expect(rapport()).toBe('C4.1 pris. Flèches haut et bas : choisir la ligne ; Entrée : poser sans rien changer ; Échap : annuler.');
    expect($('#chip-C4-1').getAttribute('aria-pressed')).toBe('true');
    touche('#chip-C4-1', 'ArrowDown');
    expect([$('.cible-aimant').id, rapport()]).toEqual(['ligne-one-C4-3', 'Vers C4.3 : Entrée pour réunir ici.']);
    touche('#chip-C4-1', 'ArrowDown');
    touche('#chip-C4-1', 'ArrowDown');
    expect($('.cible-aimant').id).toBe('ligne-one-C4-3');
    touche('#chip-C4-1', 'ArrowUp');
    touche('#chip-C4-1', 'Enter');
    expect(lignes()).toEqual(['OP 1 C4.1 C10.3', 'C4.3']);
    expect([rapport(), document.activeElement?.id, document.querySelector('.cible-aimant')]).toEqual(['C4.1 réunie : OP 1 (C4.1 + C10.3).', 'chip-C4-1', null]);
  });

  it('Escape gives up; Enter with no line chosen detaches a grouped code', () => {
    const { E } = trois();
    touche('#chip-C4-1', ' ');
    touche('#chip-C4-1', 'ArrowDown');
    touche('#chip-C4-1', 'Escape');
    expect([lignes(), rapport(), document.querySelector('.cible-aimant')]).toEqual([['C4.1', 'C4.3', 'C10.3'], 'Déplacement annulé.', null]);
    touche('#chip-C4-3', 'Enter');
    touche('#chip-C4-3', 'ArrowUp');
    touche('#chip-C4-3', 'Enter');
    expect(lignes()).toEqual(['OP 1 C4.3 C10.3', 'C4.1']);
    touche('#chip-C10-3', 'Enter');
    expect(rapport()).toMatch(/Entrée : détacher du groupe ;/);
    touche('#chip-C10-3', 'Enter');
    expect([lignes(), rapport()]).toEqual([['C4.1', 'C4.3', 'C10.3'], 'C10.3 détachée du groupe.']);
    expect(E.F.ops).toEqual([]);
  });

  it('a deliverable of the palette goes to the line chosen; on a line, a click removes it', () => {
    const { E } = trois();
    touche('#palette-1', 'Enter');
    touche('#palette-1', 'ArrowUp');
    touche('#palette-1', 'Enter');
    expect([E.F.items[2]!.livrables, rapport()]).toEqual([['Planches de projet'], '« Planches de projet » associé à C10.3.']);
    touche('#palette-1', 'Enter');
    touche('#palette-1', 'ArrowUp');
    touche('#palette-1', 'Enter');
    expect(rapport()).toBe('Aucun changement.');
    $('#liv-one-C10-3-Planches-de-projet').click();
    expect([E.F.items[2]!.livrables, rapport(), document.activeElement?.id]).toEqual([[], '« Planches de projet » retiré de C10.3.', 'formu-one-C10-3']);
  });

  it('ticking two lines and "Lier" focuses the new grouping\'s field, named by the vocabulary', () => {
    const { E } = trois();
    E.PREFS.critLabel = 'Attendu';
    for (const k of ['one-C4-1', 'one-C10-3']) {
      ($(`#coche-${k}`) as HTMLInputElement).checked = true;
      $(`#coche-${k}`).dispatchEvent(new Event('change'));
    }
    expect($('#form-aide').textContent).toBe('2 ligne(s) cochée(s)');
    $('#form-lier').click();
    expect(lignes()).toEqual(['OP 1 C4.1 C10.3', 'C4.3']);
    const champ = document.activeElement as HTMLTextAreaElement;
    expect([champ.placeholder, document.querySelector(`label[for="${champ.id}"]`)?.textContent]).toEqual(['Formuler ce qui est attendu pour ce regroupement…', 'Attendu']);
  });
});

describe('step 1: a deliverable typed by hand', () => {
  const ecrire = (nom: string) => {
    $('#ed-liv-autre').click();
    ($('#ed-liv-saisie') as HTMLInputElement).value = nom;
    touche('#ed-liv-saisie', 'Enter');
  };

  it.each([
    ['"Non, juste cette évaluation"', () => $('#liv-etab-non').click()],
    ['Escape', () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))],
    ['a click outside', () => $('.echange-fond').dispatchEvent(new MouseEvent('click', { bubbles: true }))],
  ])('%s keeps it on the sheet only', (_cas, non) => {
    const { E } = editeur(1, {});
    ecrire('Maquette 1/5');
    expect($('.echange-boite h2').textContent).toBe('Ajouter « Maquette 1/5 » à la liste des livrables de Mon établissement, pour les prochaines évaluations ?');
    non();
    expect(document.querySelector('.echange-fond')).toBeNull();
    expect(E.F.livrables).toEqual(['Carnet de projet', 'Planches de projet', 'Maquette 1/5']);
    expect(E.DATA.livrables.some((l) => l.nom === 'Maquette 1/5')).toBe(false);
    expect(document.activeElement?.id).toBe('ed-liv-autre');
  });

  it('asks nothing for a name of the establishment, and Escape in the field adds nothing', () => {
    const { E } = editeur(1, {});
    ecrire('Diaporama');
    expect(document.querySelector('.echange-fond')).toBeNull();
    $('#ed-liv-autre').click();
    touche('#ed-liv-saisie', 'Escape');
    expect([E.F.livrables, document.activeElement?.id]).toEqual([['Carnet de projet', 'Planches de projet', 'Diaporama'], 'ed-liv-autre']);
  });
});

describe('step 2', () => {
  it('unticking a competency whose line carries results asks a second click, then says they stay stored', () => {
    const res = { s1: { n: { 'one:C4.1': 2 } }, s2: { n: { 'one:C4.1': 1 } } };
    const { E } = editeur(2, { items: [item('C4.1'), item('C4.3')], res });
    decocher('#comp-C4-1');
    expect([E.F.items.map((i) => i.code), ($('#comp-C4-1') as HTMLInputElement).checked, $('#comp-C4-1').getAttribute('aria-describedby'), rapport()]).toEqual([
      ['C4.1', 'C4.3'], true, 'comp-C4-1-note',
      'C4.1 porte les résultats de 2 élèves saisis sur sa ligne : décoche-la à nouveau pour confirmer. Ils resteront enregistrés, mais ne seront plus affichés.',
    ]);
    expect($('#comp-C4-1-note').textContent).toBe('Décoche à nouveau pour confirmer : les résultats de 2 élèves saisis sur sa ligne ne seront plus affichés (ils restent enregistrés).');
    decocher('#comp-C4-1');
    expect([E.F.items.map((i) => i.code), document.getElementById('comp-C4-1-note'), rapport()]).toEqual([
      ['C4.3'], null, 'C4.1 décochée : les résultats de 2 élèves saisis sur sa ligne restent enregistrés, mais ne sont plus affichés.',
    ]);
    expect(E.F.res).toEqual(res);
    // Without results on its line, a competency unticks at once.
    decocher('#comp-C4-3');
    expect(E.F.items).toEqual([]);
  });
});

describe('the editor\'s confirmations lapse after six seconds, as the list\'s', () => {
  const groupe = { items: [item('C4.1', { op: 'g' }), item('C4.3', { op: 'g' })], ops: [{ id: 'g', libelle: '', livrables: [] }], res: { s1: { n: { 'op:g': 2 } } } };
  it.each<[string, () => ReturnType<typeof editeur>, () => void, () => boolean]>([
    ['"Délier" at step 3', () => editeur(3, groupe), () => $('#arme-delier-g').click(), () => !!document.querySelector('#arme-delier-g.arme')],
    ['unticking at step 2', () => editeur(2, { items: [item('C4.1')], res: { s1: { n: { 'one:C4.1': 2 } } } }), () => decocher('#comp-C4-1'),
      () => !!document.getElementById('comp-C4-1-note')],
  ])('%s: past six seconds the first click is undone and the next one only arms again', (_cas, ouvrir, cliquer, arme) => {
    const { E } = ouvrir();
    const avant = JSON.stringify([E.F.items, E.F.ops]);
    cliquer();
    expect(arme()).toBe(true);
    vi.advanceTimersByTime(6000);
    expect(arme()).toBe(false);
    cliquer();
    expect([arme(), JSON.stringify([E.F.items, E.F.ops])]).toEqual([true, avant]);
    vi.advanceTimersByTime(5900);
    cliquer();
    expect([arme(), JSON.stringify([E.F.items, E.F.ops]) === avant]).toEqual([false, false]);
  });
});

describe('back to the list', () => {
  it('the focus goes to the sheet’s row once saved, to the list’s heading for a draft never saved', () => {
    const { E } = editeur(1, { items: [item('C4.1')] });
    $('#ed-titre').focus();
    $('#ed-retour').click();
    expect(document.activeElement?.id).toBe('liste-titre');
    afficherOnglet(demarrerCadre(E), 'new');
    $('#etape-suivante').click();
    $('#etape-suivante').click();
    $('#etape-enregistrer').click();
    expect(document.activeElement?.id).toBe(`fiche-${E.F.id}`);
  });
});
