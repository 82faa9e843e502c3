// @vitest-environment jsdom
// The tab "Référentiel" in a document: the explorer names each year of training as every other
// view does (the diploma's code and the year, "DNO2") in its hint, the radial map's info box, the
// mind-map and the table EC × semestres; the versions list names each promotion following a
// version by its state ("terminée", "à venir") rather than a year beyond the diploma.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { afficherOnglet, demarrerCadre } from '../../espace/vues/cadre';
import { atelier, promotions } from './atelier';

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date('2025-10-20T10:00:00'));
});
afterEach(() => {
  vi.useRealTimers();
  document.body.replaceChildren();
});

const $ = (sel: string) => document.querySelector<HTMLElement>(sel)!;
const txt = (el: Element) => el.textContent!.replace(/\s+/g, ' ').trim();

/** The school's Référentiel tab on a view of the explorer; `niveaux` replaces the year levels. */
function explorer(vue: 'radial' | 'chain' | 'ecsem', niveaux?: unknown[]) {
  const { E } = atelier({ entrees: { 'dnmade.modules': { eleves: true, dn: true } } });
  if (niveaux) E.DATA.niveaux = niveaux as never;
  const c = demarrerCadre(E);
  c.ui.ref.pane = 'explorer';
  c.ui.ref.view = vue;
  afficherOnglet(c, 'ref');
  return { E, c };
}

describe('the explorer names the years from the diploma code', () => {
  it.each([
    // year levels, hint, identifiers of years 1 to 3
    ['the default levels, without codes of their own', undefined, 'DNO1 · Initié · DNO2 · Guidé · DNO3 · Autonomie', ['DNO1', 'DNO2', 'DNO3']],
    ['a level with its own code and one without label', [{ annee: 1, code: 'N1', label: 'Initié' }, { annee: 2, code: '', label: ' ' }],
      'N1 · Initié · DNO2', ['N1', 'DNO2', 'DNO3']],
  ])('%s: the hint and the table EC × semestres', (_cas, niveaux, indice, codes) => {
    explorer('ecsem', niveaux);
    expect(txt($('#exp-niveaux'))).toBe(indice);
    expect([...document.querySelectorAll('#table-ec-sem thead th[scope=colgroup]')].map(txt)).toEqual(codes.map((x, i) => `Année ${i + 1} · ${x}`));
  });

  it('the mind-map\'s semesters and the radial map\'s year parts', async () => {
    explorer('chain');
    expect([...document.querySelectorAll('#refMeta small')].map(txt).filter((x) => x.startsWith('Année'))).toEqual([
      'Année 1 · DNO1', 'Année 1 · DNO1', 'Année 2 · DNO2', 'Année 2 · DNO2', 'Année 3 · DNO3', 'Année 3 · DNO3',
    ]);
    document.body.replaceChildren();
    explorer('radial');
    await Promise.resolve();
    const annee = $('#refMeta .seg.ring2');
    annee.dispatchEvent(new MouseEvent('mouseover', { bubbles: true }));
    expect(txt($('#radInfo strong'))).toMatch(/^Année ([123]) · DNO\1 · S\d/);
    const ec = $('#refMeta .seg.ring1');
    ec.dispatchEvent(new MouseEvent('mouseover', { bubbles: true }));
    // The EC's codes per year: "DNO1 : EC 1.1  ·  DNO2 : …", never "DN1".
    expect([...document.querySelectorAll('#radInfo span')].map(txt).find((x) => / : /.test(x))).toMatch(/^DNO\d : /);
  });
});

describe('the versions of the framework', () => {
  it('name the promotions following a version by their year when current, else "terminée" or "à venir"', () => {
    const { E } = atelier({ entrees: { 'dnmade.promos': [...promotions(), { id: 'pOfut', diplomeId: 'd0', debut: 2026, liste: [] }] } });
    const c = demarrerCadre(E);
    c.ui.ref.pane = 'constituer';
    c.ui.ref.cp = 'valider';
    afficherOnglet(c, 'ref');
    $('#val-valider').click();
    const usage = txt([...document.querySelectorAll('.versions .version .discret')].find((x) => txt(x).startsWith('Utilisée par'))!);
    expect(usage.replace(/^Utilisée par /, '').split(/, (?=[A-Z])/)).toEqual([
      'DNO2 — DNO-2024-2027 · Année 2 · 2025-2026 (3)', 'DNO1 — DNO-2025-2028 · Année 1 · 2025-2026 (1)',
      'DNO-2021-2024 · terminée · 2025-2026 (0)', 'DNO-2026-2029 · à venir · 2025-2026 (0) · 0 évaluation(s)',
    ]);
  });
});
