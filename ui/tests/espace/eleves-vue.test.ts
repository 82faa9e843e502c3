// @vitest-environment jsdom
// Step 4 in a document: the gauges as sliders (value text, keyboard steps, double click, focus kept
// across repaints), a whole row entered with the keyboard, the grid and per-student modes, and the
// second confirmation before "Non rendu" erases entered results, the focus going back to the
// student's selector once it is answered.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { nivColor } from '../../espace/modele/echelles';
import type { Fiche, Item } from '../../espace/modele/types';
import { afficherOnglet, demarrerCadre } from '../../espace/vues/cadre';
import { atelier } from './atelier';

const item = (code: string): Item => ({ code, ecs: [], libelle: '', livrables: [], op: '', coef: 1 });

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  document.body.replaceChildren();
});

function etape4(res: Fiche['res'] = {}) {
  const { E, m } = atelier({ brouillon: { classes: ['DNO-2024-2027'], classe: 'DNO-2024-2027', promoId: 'pO2', items: [item('C1.1'), item('C1.2')], res } });
  const c = demarrerCadre(E);
  c.ui.step = 4;
  c.ui.emode = 'grille';
  afficherOnglet(c, 'new');
  return { E, m, c };
}

const $ = (sel: string) => document.querySelector<HTMLElement>(sel)!;
const touche = (sel: string, key: string, shiftKey = false) =>
  $(sel).dispatchEvent(new KeyboardEvent('keydown', { key, shiftKey, bubbles: true, cancelable: true }));
const rapport = () => {
  vi.advanceTimersByTime(100);
  return document.getElementById('rapport')!.textContent;
};
const etat = (sel: string) => [$(sel).getAttribute('aria-valuenow'), $(sel).getAttribute('aria-valuetext')];
const J = '#jauge-s1-one-C1-1';

describe('the gauges of the grid', () => {
  it('are sliders read as their level, stepped by the keyboard, cleared by a double click, and keep the focus', () => {
    const { E } = etape4();
    expect($(J).getAttribute('role')).toBe('slider');
    expect($(J).getAttribute('aria-label')).toBe('Ana Lopez — C1.1');
    expect(etat(J)).toEqual([null, 'non renseigné']);
    $(J).focus();
    const pas: [string, boolean, string, string][] = [
      ['ArrowRight', false, '0', 'Insuffisant'], ['ArrowRight', false, '15', 'Fragile'], ['ArrowUp', true, '25', 'Fragile'],
      ['End', false, '100', 'Très bonne maîtrise'], ['ArrowLeft', false, '84', 'Satisfaisant'], ['Home', false, '0', 'Insuffisant'],
    ];
    for (const [key, maj, now, txt] of pas) {
      touche(J, key, maj);
      expect([...etat(J), document.activeElement?.id]).toEqual([now, txt, J.slice(1)]);
    }
    expect(E.F.res.s1).toMatchObject({ n: { 'one:C1.1': 0 }, p: { 'one:C1.1': 0 } });
    expect($('#compte-eleves').textContent).toBe('0 / 3 élèves évalués · 1 commencé · 2 lignes');
    $(J).dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    expect(etat(J)).toEqual([null, 'non renseigné']);
    touche(J, 'ArrowLeft');
    touche(J, 'Delete');
    expect(etat(J)).toEqual([null, 'non renseigné']);
  });

  it('a whole promotion entered with the keyboard is counted and saved with the draft', () => {
    const { E, m } = etape4();
    for (const s of ['s1', 's2', 's3']) for (const k of ['one-C1-1', 'one-C1-2']) touche(`#jauge-${s}-${k}`, 'End');
    expect($('#compte-eleves').textContent).toBe('3 / 3 élèves évalués · 2 lignes');
    expect(JSON.parse(m.entrees.get('dnmade.draft')!).res.s3.n).toEqual({ 'one:C1.1': 3, 'one:C1.2': 3 });
    expect(E.F.res.s2).toMatchObject({ rendu: expect.any(String) });
    expect($('.etape-eleves .aide-champ:last-of-type').textContent).toMatch(/^Tout le monde est évalué/);
  });
});

/** What the bar of a gauge shows at `x` % of its width (a px offset counted as half a percent). */
function barreA(el: HTMLElement, x: number): string {
  const fond = /--fond:\s*linear-gradient\(to right, (.*)\)\s*;?\s*$/.exec(el.getAttribute('style') ?? '')![1]!;
  const pos = (t: string) => (t.startsWith('calc(') ? parseFloat(t.slice(5)) + 0.5 : parseFloat(t));
  const arrets = fond.split(/,\s*(?![^(]*\))/).map((a) => /^(.*?) ((?:calc\([^)]*\)|[\d.]+%)) ((?:calc\([^)]*\)|[\d.]+%))$/.exec(a)!);
  const a = arrets.find((m) => pos(m[2]!) <= x && x < pos(m[3]!)) ?? arrets.at(-1)!;
  return a[1]!;
}

describe('the bar of a gauge', () => {
  const [vide, trait] = ['var(--surface-2)', 'var(--line-strong)'];
  it.each([
    ['a value in a middle band', 68, [[5, nivColor(2, 4)], [15.2, trait], [49, nivColor(2, 4)], [50.2, trait], [67.5, nivColor(2, 4)], [69, vide], [85.2, trait], [99, vide]]],
    ['the last band, full', 100, [[1, nivColor(3, 4)], [15.2, trait], [60, nivColor(3, 4)], [85.2, trait], [99.5, nivColor(3, 4)]]],
    ['level 0, empty', 0, [[1, vide], [15.2, trait], [60, vide]]],
    ['a value on a tick mark', 15, [[14, nivColor(1, 4)], [15.2, trait], [16, vide]]],
    ['no value', undefined, [[1, vide], [15.2, trait], [50.2, trait], [85.2, trait], [99, vide]]],
  ] as const)('%s: fill in its level\'s colour, tick marks at the inner bounds drawn over it', (_, p, attendus) => {
    etape4(p === undefined ? {} : { s1: { n: {}, p: {} } });
    if (p !== undefined) {
      $(J).focus();
      // Home gives 0, Right from 0 jumps to the first bound (15), then steps by 1.
      touche(J, p === 100 ? 'End' : 'Home');
      if (p > 0 && p < 100) for (let k = 14; k < p; k++) touche(J, 'ArrowRight');
      expect($(J).getAttribute('aria-valuenow')).toBe(String(p));
    }
    expect(attendus.map(([x]) => [x, barreA($(J), x)])).toEqual(attendus);
  });
});

describe('hand-in statuses', () => {
  const choisir = (sel: string, v: string) => {
    const s = $(sel) as HTMLSelectElement;
    s.value = v;
    s.dispatchEvent(new Event('change', { bubbles: true }));
  };

  it('"Non rendu" over entered results waits for a confirmation; "Garder" keeps them', () => {
    const { E } = etape4({ s1: { n: { 'one:C1.1': 2 }, obs: {}, appr: 'Bien' } });
    choisir('#rendu-s1', 'nr');
    expect(rapport()).toBe('Ana Lopez a des niveaux, observations ou une appréciation : confirme pour les effacer.');
    expect([document.activeElement?.id, (E.F.res.s1 as Record<string, unknown>).nr]).toEqual(['eleves-confirmer', undefined]);
    $('#eleves-garder').click();
    expect([(E.F.res.s1 as { appr: string }).appr, ($('#rendu-s1') as HTMLSelectElement).value]).toEqual(['Bien', 'rendu']);
    choisir('#rendu-s1', 'nr');
    $('#eleves-confirmer').click();
    expect(rapport()).toBe('Niveaux, observations et appréciation de l\'élève effacés.');
    expect(E.F.res.s1).toMatchObject({ n: {}, appr: '', nr: expect.any(String) });
    expect($('#rendu-s1').closest('tr')!.className).toBe('absent');
    touche(J, 'End');
    expect([($('#rendu-s1') as HTMLSelectElement).value, (E.F.res.s1 as Record<string, unknown>).nr]).toEqual(['rendu', undefined]);
  });

  it.each([
    // mode, answer, moved to the next student before answering, selector focused afterwards
    ['grille', '#eleves-garder', false, 'rendu-s1'],
    ['grille', '#eleves-confirmer', false, 'rendu-s1'],
    ['fiche', '#eleves-garder', false, 'eleve-rendu'],
    ['fiche', '#eleves-confirmer', true, 'eleve-rendu'],
  ] as const)('in the mode %s, answering %s (moved on: %s) gives the focus back to the student\'s selector %s', (emode, bouton, ailleurs, attendu) => {
    const { E, c } = etape4({ s1: { n: { 'one:C1.1': 2 }, obs: {}, appr: 'Bien' } });
    c.ui.emode = emode;
    c.peindre();
    choisir(emode === 'grille' ? '#rendu-s1' : '#eleve-rendu', 'disp');
    if (ailleurs) $('#eleve-suivant').click();
    $(bouton).click();
    expect([document.activeElement?.id, c.ui.eleve === 's1' || emode === 'grille']).toEqual([attendu, true]);
    expect(($(`#${attendu}`) as HTMLSelectElement).value).toBe(bouton === '#eleves-garder' ? 'rendu' : 'disp');
    expect((E.F.res.s1 as Record<string, unknown>).appr).toBe(bouton === '#eleves-garder' ? 'Bien' : '');
  });

  it('"Dispensé" without anything entered needs no confirmation', () => {
    const { E } = etape4();
    choisir('#rendu-s2', 'disp');
    expect([E.F.res.s2, document.getElementById('eleves-confirmer')]).toMatchObject([{ disp: expect.any(String) }, null]);
  });
});

describe('per student', () => {
  it('a name opens the student; previous and next walk the promotion; observation and appreciation are stored as typed', () => {
    const { E } = etape4();
    $('#eleve-s2').click();
    expect([($('#eleve-choix') as HTMLSelectElement).selectedIndex, $('.position').textContent]).toEqual([1, '2 / 3']);
    $('#eleve-suivant').click();
    expect(($('#eleve-suivant') as HTMLButtonElement).disabled).toBe(true);
    const appr = $('#eleve-appr') as HTMLTextAreaElement;
    expect(appr.placeholder).toBe('Quelques lignes pour Chloé Martin…');
    appr.value = 'Très investie';
    appr.dispatchEvent(new Event('input', { bubbles: true }));
    const obs = $('.observation') as HTMLInputElement;
    obs.value = 'Recherches riches';
    obs.dispatchEvent(new Event('input', { bubbles: true }));
    expect(E.F.res.s3).toMatchObject({ appr: 'Très investie', obs: { 'one:C1.1': 'Recherches riches' } });
    $('#mode-grille').click();
    expect(document.querySelector('.grille-eleves')).not.toBeNull();
  });
});

describe('the scale at step 1', () => {
  function etape1(res: Fiche['res'], echelles: unknown) {
    const { E } = atelier({ brouillon: { res, preset: 'maitrise' }, entrees: { 'dnmade.echelles': echelles } });
    const c = demarrerCadre(E);
    c.ui.step = 1;
    afficherOnglet(c, 'new');
    return E;
  }
  const choix = () => [...document.querySelectorAll<HTMLOptionElement>('#ed-echelle option')].map((o) => o.textContent);

  it('offers the active scales, copies the chosen labels, and locks once a level is entered', () => {
    const E = etape1({}, { actifs: ['maitrise', 'note'], def: 'note' });
    expect(choix()).toEqual(['Niveaux de maîtrise', 'Note chiffrée (par défaut)']);
    const s = $('#ed-echelle') as HTMLSelectElement;
    s.value = 'note';
    s.dispatchEvent(new Event('change', { bubbles: true }));
    expect([E.F.preset, E.F.niveaux, E.F.opts.coef, $('.niveaux-fiche').textContent!.trim()]).toEqual(['note', ['Note / 20'], true, '1. Note / 20']);
    document.body.replaceChildren();
    etape1({ s1: { n: { 'one:C1.1': 1 } } }, { actifs: ['maitrise', 'acq'] });
    expect([($('#ed-echelle') as HTMLSelectElement).disabled, $('#ed-echelle-aide').textContent])
      .toEqual([true, 'Des niveaux sont déjà saisis pour des élèves : l\'échelle ne peut plus changer.']);
  });

  it('is left out when only one scale could be chosen', () => {
    etape1({}, { actifs: ['maitrise'] });
    expect(document.getElementById('ed-echelle-titre')).toBeNull();
  });
});
