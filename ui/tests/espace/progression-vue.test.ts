// @vitest-environment jsdom
// "Progression" in a document: the filter bar (promotions grouped by mention, the current semester
// marked), the promotion view's summary and tables, the student view with its selector and
// previous/next buttons, a promotion of another mention making that mention active, and the
// module Élèves off leaving the promotion view alone.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { compsFor } from '../../espace/modele/referentiel';
import type { Fiche, Item } from '../../espace/modele/types';
import { afficherOnglet, demarrerCadre } from '../../espace/vues/cadre';
import { atelier } from './atelier';

const item = (code: string): Item => ({ code, ecs: [], libelle: '', livrables: [], op: '', coef: 1 });

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date('2025-10-20T10:00:00'));
});
afterEach(() => {
  vi.useRealTimers();
  document.body.replaceChildren();
});

function ouvrir(eleves = true, entrees: Record<string, unknown> = {}) {
  const { E } = atelier({ entrees: { 'dnmade.modules': { eleves, dn: eleves }, ...entrees } });
  const c0 = compsFor(E.REF, 'S3')[0]!.code;
  const fiche = (id: string, champs: Partial<Fiche>): Fiche => ({
    ...structuredClone(E.F), id, titre: `Fiche ${id}`, classes: ['DNO-2024-2027'], classe: 'DNO-2024-2027', promoId: 'pO2', semestre: 'S3',
    date: '2025-10-01', items: [item(c0)], ops: [], res: {}, suivi: { saisie: '2025-10-01', evalue: '2025-10-10' }, ...champs,
  });
  E.fiches = [
    fiche('a', { res: { s1: { n: { [`one:${c0}`]: 2 } }, s2: { nr: '2025-10-02' }, s3: { n: { [`one:${c0}`]: 3 } } } }),
    fiche('b', { titre: 'Carnet', distribPrev: '2025-10-05', renduPrev: '2025-10-19', res: { s3: { n: { [`one:${c0}`]: 1 } } } }),
  ];
  const c = demarrerCadre(E);
  c.ui.prog.promo = 'pO2';
  afficherOnglet(c, 'prog');
  return { E, c, c0 };
}

const $ = (sel: string) => document.querySelector<HTMLElement>(sel)!;
const txt = (sel: string) => $(sel).textContent!.replace(/\s+/g, ' ').trim();
function choisir(sel: string, valeur: string): void {
  const s = $(sel) as HTMLSelectElement;
  s.value = valeur;
  s.dispatchEvent(new Event('change', { bubbles: true }));
}

describe('the tab Progression', () => {
  it('paints the promotion view: filters, summary, a table per block with its headers', () => {
    const { E, c0 } = ouvrir();
    const n = compsFor(E.REF, 'S3').length;
    expect([...$('#prog-promo').querySelectorAll('optgroup')].map((g) => g.label)).toEqual(['DN MADE mention Objet', 'DN MADE mention Espace', 'DSAA']);
    expect([...$('#prog-sem').querySelectorAll('option')].map((o) => o.textContent)).toEqual(['S1', 'S2', 'S3 (en cours)', 'S4']);
    expect(txt('#prog-resume')).toBe(`1 / ${n} compétences du S3 évaluées`);
    expect($('.prog-barre').getAttribute('aria-valuetext')).toBe(`${Math.round(100 / n)} %`);
    expect(txt('#prog-ligne')).toBe(`DNO-2024-2027 · 3 élèves · 2 évaluations au S3 · ${n - 1} à évaluer`);
    expect([...document.querySelectorAll('.prog-table')[0]!.querySelectorAll('thead th')].map((t) => t.textContent)).toEqual([
      'État', 'Compétence', 'Évaluations', 'Derniers niveaux',
    ]);
    const ligne = $(`#prog-c-${c0.replace(/[^A-Za-z0-9]/g, '-')}`);
    // s1 Satisfaisant; s3's latest (by date, both sheets dated alike: list order) is Fragile; s2 none.
    expect(ligne.querySelector('.prog-etat')!.textContent).toBe('En cours');
    expect([ligne.querySelector('.prog-repartition + .discret')!.textContent, ligne.querySelector('.prog-repartition')!.getAttribute('aria-label')]).toEqual(['2/3 élèves',
      'Insuffisant : 0 · Fragile : 1 · Satisfaisant : 1 · Très bonne maîtrise : 0',
    ]);
    choisir('#prog-filtre', 'fait');
    expect(document.querySelectorAll('.prog-table tbody tr').length).toBe(1);
    choisir('#prog-sem', 'S4');
    expect(txt('#prog-rien')).toBe('Rien à afficher pour ce filtre.');
  });

  it('paints the student view and walks the students', () => {
    ouvrir();
    $('#prog-vue-eleve').click();
    expect($('#prog-vue-eleve').getAttribute('aria-pressed')).toBe('true');
    expect([txt('#prog-position'), ($('#prog-prec') as HTMLButtonElement).disabled]).toEqual(['1 / 3', true]);
    expect(txt('#prog-eleve-resume')).toBe('1 / 2 évaluations du S3 complètes pour cet élève');
    expect(txt('#prog-retards')).toBe('1 non évaluée alors que d\'autres élèves l\'ont été');
    expect([...document.querySelectorAll('#prog-evals tbody tr')].map((r) => r.querySelector('th')!.textContent!.replace(/\s+/g, ' ').trim())).toEqual([
      'Fiche a', 'Carnet distribuée le 05/10 · rendu le 19/10',
    ]);
    $('#prog-suiv').click();
    expect([txt('#prog-position'), txt('#prog-retards')]).toEqual(['2 / 3', '1 non rendu · 1 non évaluée alors que d\'autres élèves l\'ont été']);
    expect(txt('#prog-pas-de-niveau')).toBe('Pas encore de niveau saisi pour cet élève.');
    choisir('#prog-eleve', 's3');
    expect([txt('#prog-position'), ($('#prog-suiv') as HTMLButtonElement).disabled]).toEqual(['3 / 3', true]);
    expect(txt('#prog-acq-entete')).toMatch(/^0 \/ 1 acquises \(dernier niveau ≥ « Satisfaisant »\), jusqu'au S3 · niveaux DN MADE : /);
    expect([...document.querySelectorAll('.palier[role="img"]')].map((x) => x.getAttribute('aria-label'))).toEqual([
      expect.stringMatching(/\(année 1\) : pas encore évalué cette année$/), expect.stringMatching(/\(année 2\) : atteint$/),
      expect.stringMatching(/\(année 3\) : année à venir$/),
    ]);
  });

  it('on a one-level default scale the student view claims no acquisition and no class position', () => {
    const { c0 } = ouvrir(true, { 'dnmade.echelles': { actifs: ['note'], def: 'note' } });
    $('#prog-vue-eleve').click();
    choisir('#prog-eleve', 's3');
    expect(txt('#prog-acq-entete')).toBe(
      '1 compétence évaluée jusqu\'au S3 · acquisition non applicable : l\'échelle par défaut « Note chiffrée » n\'a qu\'un niveau (Paramètres › Échelles d\'évaluation)',
    );
    const ligne = $(`#prog-a-${c0.replace(/[^A-Za-z0-9]/g, '-')}`);
    // The level keeps the one colour of a lone level (hue 145); the row is not marked acquired, the class column is empty.
    const teinte145 = Object.assign(document.createElement('i').style, { background: 'hsl(145, 58%, 56%)' }).background;
    expect([ligne.className, ligne.querySelector('.prog-niveau')!.textContent, ligne.querySelector<HTMLElement>('.prog-niveau')!.style.background,
      ligne.querySelectorAll('td')[1]!.textContent]).toEqual(['', 'Note / 20', teinte145, '—']);
    expect([...ligne.querySelectorAll('.palier.atteint')]).toEqual([]);
  });

  it('a promotion of another mention makes that mention active; changing promotion resets the student', () => {
    const { E, c } = ouvrir();
    $('#prog-vue-eleve').click();
    $('#prog-suiv').click();
    choisir('#prog-promo', 'pE2');
    expect([E.DATA.activeDiplome, c.ui.prog.sem, txt('#prog-position')]).toEqual(['dE', 'S3', '1 / 2']);
  });

  it('without the module Élèves: the promotion view only, no distribution column', () => {
    ouvrir(false);
    expect(document.getElementById('prog-vue-eleve')).toBeNull();
    expect([...document.querySelectorAll('.prog-table')[0]!.querySelectorAll('thead th')].map((t) => t.textContent)).toEqual(['État', 'Compétence', 'Évaluations']);
    expect(txt('#prog-ligne')).toMatch(/^DNO-2024-2027 · 2 évaluations au S3 · \d+ à évaluer$/);
  });
});
