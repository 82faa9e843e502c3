// @vitest-environment jsdom
// "Mes évaluations" in a document: the counter and the filters' way back when nothing passes, the
// row menu closed by a click elsewhere or Escape, the step editor writing a date (and refusing a
// deadline before the hand-out), and a deletion button whose arming lapses after six seconds.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Fiche, Item } from '../../espace/modele/types';
import { afficherOnglet, demarrerCadre } from '../../espace/vues/cadre';
import { atelier } from './atelier';

const item = (code: string): Item => ({ code, ecs: [], libelle: '', livrables: [], op: '', coef: 1 });

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date('2025-11-15T10:00:00'));
});
afterEach(() => {
  // A step editor left open is closed: the list's listener for clicks elsewhere outlives the test.
  document.querySelector('.editeur-pas')?.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
  vi.useRealTimers();
  document.body.replaceChildren();
});

function liste(...champs: Partial<Fiche>[]) {
  const { E, m } = atelier();
  E.fiches = champs.map((x, i) => ({
    ...structuredClone(E.F), id: `f${i + 1}`, titre: `Fiche ${i + 1}`, classes: ['DNO-2024-2027'], classe: 'DNO-2024-2027', promoId: 'pO2',
    items: [item('C1.1')], ...x,
  }));
  const c = demarrerCadre(E);
  afficherOnglet(c, 'saved');
  return { E, m, c };
}

const $ = (sel: string) => document.querySelector<HTMLElement>(sel)!;
const compte = () => $('#liste-titre .compte').textContent;
const rapport = () => {
  vi.advanceTimersByTime(100);
  return document.getElementById('rapport')!.textContent;
};

describe('the list', () => {
  it('hides a departed promotion by default, offers the ways back when nothing passes', () => {
    liste({}, { classes: ['DNO-2021-2024'], classe: 'DNO-2021-2024', promoId: 'pOfin' });
    expect([compte(), document.querySelectorAll('.ligne-fiche').length]).toEqual(['1 / 2', 1]);
    const q = $('#filtre-q') as HTMLInputElement;
    q.value = 'zzz';
    q.dispatchEvent(new Event('input', { bubbles: true }));
    expect($('.liste-vide p').textContent).toBe('Aucune évaluation ne correspond aux filtres.');
    $('#liste-tout').click();
    expect([compte(), document.getElementById('filtres-defaut')]).toEqual(['2', expect.anything()]);
    $('#filtres-defaut').click();
    expect([compte(), document.getElementById('filtres-defaut')]).toEqual(['1 / 2', null]);
  });

  it('at start-up a long list shows its first rows at once and the rest a frame or two later; later paints are whole', () => {
    const { E, c } = liste(...Array.from({ length: 450 }, () => ({})));
    const lignes = () => document.querySelectorAll('.ligne-fiche').length;
    expect([compte(), lignes()]).toEqual(['450', 100]);
    // Each step waits for a frame, then paints four times as many rows.
    const vus: number[] = [];
    for (let i = 0; i < 3; i++) {
      vi.advanceTimersToNextFrame();
      vi.advanceTimersByTime(1);
      vus.push(lignes());
    }
    expect(vus).toEqual([400, 450, 450]);
    expect(document.querySelectorAll('#liste-titre .compte').length).toBe(1);
    // Once whole, a paint of a longer list shows it whole at once.
    E.fiches = [...E.fiches, ...E.fiches.slice(0, 200).map((f) => ({ ...f, id: `${f.id}-bis` }))];
    c.peindre();
    expect(lignes()).toBe(650);
  });

  it('a start with no row passing the filters ends the steps: the rows shown later are whole', () => {
    liste(...Array.from({ length: 300 }, () => ({ classes: ['DNO-2021-2024'], classe: 'DNO-2021-2024', promoId: 'pOfin' })));
    expect(document.querySelectorAll('.ligne-fiche').length).toBe(0);
    $('#liste-tout').click();
    expect(document.querySelectorAll('.ligne-fiche').length).toBe(300);
  });

  it('a list left for another tab during the steps is whole when it comes back', () => {
    const { c } = liste(...Array.from({ length: 300 }, () => ({})));
    afficherOnglet(c, 'org');
    vi.advanceTimersToNextFrame();
    vi.advanceTimersByTime(1);
    afficherOnglet(c, 'saved');
    expect(document.querySelectorAll('.ligne-fiche').length).toBe(300);
  });

  it('one menu open at a time, closed by a click elsewhere or Escape', () => {
    liste({}, {});
    $('#menu-f1').click();
    $('#menu-f2').click();
    expect([...document.querySelectorAll('.menu-liste')].length).toBe(1);
    expect($('#menu-f2').getAttribute('aria-expanded')).toBe('true');
    $('#liste-titre').click();
    expect(document.querySelector('.menu-liste')).toBeNull();
    $('#menu-f1').click();
    $('#menu-f1').dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    expect([document.querySelector('.menu-liste'), document.activeElement?.id]).toEqual([null, 'menu-f1']);
  });

  it('menus follow the arrow keys: Down or Up on the button opens on the first or last entry, Up and Down go round, Home and End, Escape gives the focus back', () => {
    liste({}, {});
    const touche = (key: string, el = document.activeElement as HTMLElement) => el.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
    const actif = () => document.activeElement?.id;
    $('#menu-f1').focus();
    touche('ArrowDown');
    const ids = [...document.querySelectorAll('.menu-liste button:not(:disabled)')].map((b) => b.id);
    expect([actif(), ids.at(-1)]).toEqual(['evaluer-f1', 'annuler-f1']);
    touche('ArrowUp');
    expect(actif()).toBe('annuler-f1');
    touche('ArrowDown');
    expect(actif()).toBe('evaluer-f1');
    touche('ArrowDown');
    expect(actif()).toBe(ids[1]);
    touche('End');
    expect(actif()).toBe('annuler-f1');
    touche('Home');
    expect(actif()).toBe('evaluer-f1');
    touche('Escape');
    expect([document.querySelector('.menu-liste'), actif()]).toEqual([null, 'menu-f1']);
    // A filter menu opened on its last entry; a click on its button opens it on the first; one menu at a time.
    $('#filtre-st').focus();
    touche('ArrowUp');
    expect(actif()).toBe('filtre-st-tout');
    touche('ArrowDown');
    expect(actif()).toBe('filtre-st-annulee');
    $('#menu-f2').click();
    expect([document.querySelectorAll('.menu-liste').length, actif()]).toEqual([1, 'evaluer-f2']);
    touche('Escape');
    expect([document.querySelector('.menu-liste'), actif()]).toEqual([null, 'menu-f2']);
  });

  it('a dot opens the step editor; a button there dates the step today and the status follows', () => {
    const { E, m } = liste({ distribPrev: '2025-11-01' });
    expect($('#fiche-f1 .frise-statut').textContent!.replace(/\s+/g, ' ').trim()).toBe('Distribuée → rendu attendu (date non fixée)');
    $('#point-f1-2').click();
    expect($('.editeur-pas-tete').textContent).toBe('Rendue · à venir');
    $('#pas-f1-2-auj').click();
    expect([E.fiches[0]!.suivi!.rendu, JSON.parse(m.entrees.get('dnmade.fiches')!)[0].suivi.rendu]).toEqual(['2025-11-15', '2025-11-15']);
    expect($('#fiche-f1 .frise-statut b').textContent).toBe('Rendus à évaluer');
  });

  it.each([
    // the sheet's dates, step, field, typed (or unreadable: null), report, the field's value and the sheet's afterwards
    ['a deadline before the hand-out', { distribPrev: '2025-11-01' }, 2, 'renduPrev', '2025-10-30',
      'La date butoir de rendu ne peut pas précéder la distribution.', '', undefined],
    ['a hand-out after the deadline', { distribPrev: '2025-11-01', renduPrev: '2025-11-10' }, 1, 'distribPrev', '2025-11-12',
      'La date butoir de rendu ne peut pas précéder la distribution.', '2025-11-01', '2025-11-01'],
    ['a hand-out after the older deadline shown', { suivi: { butoir: '2025-11-05' } }, 1, 'distribPrev', '2025-11-08',
      'La date butoir de rendu ne peut pas précéder la distribution.', '', undefined],
    ['an unreadable done date', { distribPrev: '2025-11-01', suivi: { distrib: '2025-11-02' } }, 1, 'distrib', null,
      'Date non reconnue : la date reste inchangée.', '2025-11-02', '2025-11-02'],
    ['a deadline on the hand-out day', { distribPrev: '2025-11-01' }, 2, 'renduPrev', '2025-11-01', '', '2025-11-01', '2025-11-01'],
  ] as const)('the step editor refuses %s, as step 1 does, and loses nothing', (_cas, dates, pas, champ, tape, message, valeur, garde) => {
    const { E, m } = liste(structuredClone(dates) as Partial<Fiche>);
    const stocke = () => JSON.parse(m.entrees.get('dnmade.fiches') ?? '[{}]')[0];
    const avant = JSON.stringify(stocke());
    $(`#point-f1-${pas}`).click();
    const champDate = $(`#pas-f1-${pas}-${champ}`) as HTMLInputElement;
    if (tape === null) Object.defineProperty(champDate, 'validity', { value: { badInput: true } });
    champDate.value = tape ?? '';
    champDate.dispatchEvent(new Event('change', { bubbles: true }));
    const lu = (f: Record<string, unknown>) => (champ === 'distrib' ? (f.suivi as Record<string, unknown>)?.distrib : f[champ]);
    expect([rapport(), ($(`#pas-f1-${pas}-${champ}`) as HTMLInputElement).value, lu(E.fiches[0]!)]).toEqual([message, valeur, garde]);
    if (message) expect(JSON.stringify(stocke())).toBe(avant);
    else expect(lu(stocke())).toBe(garde);
  });

  it('"Supprimer" armed lapses after six seconds and only arms again', () => {
    const { E } = liste({ annulee: '2025-11-10' });
    $('#arme-f-f1').click();
    expect([$('#arme-f-f1').textContent, rapport()]).toEqual(['Confirmer la suppression', 'Suppression définitive : cliquez sur « Confirmer la suppression ».']);
    vi.advanceTimersByTime(7000);
    expect($('#arme-f-f1').textContent).toBe('Supprimer');
    $('#arme-f-f1').click();
    expect([E.fiches.length, $('#arme-f-f1').textContent]).toEqual([1, 'Confirmer la suppression']);
    $('#arme-f-f1').click();
    expect([E.fiches.length, rapport(), $('.liste-vide p').textContent]).toEqual([0, 'Évaluation supprimée.', 'Aucune évaluation enregistrée.']);
  });
});
