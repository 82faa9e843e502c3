// @vitest-environment jsdom
// The pane "Exemple" of Paramètres and the empty list's offer: loading from either shows the list
// with the worked sheet ready at step 4, reports the counts, and stores everything in one run.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { afficherOnglet, demarrerCadre } from '../../espace/vues/cadre';
import { AIDE_EXEMPLE, INDICE_EXEMPLE } from '../../espace/vues/param-exemple';
import { espace, lire } from './outils';

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  document.body.replaceChildren();
});

const $ = <T extends HTMLElement = HTMLElement>(sel: string) => document.querySelector<T>(sel)!;

describe('loading the example from the interface', () => {
  it.each([
    ['the settings pane', 'set', '#bDemo', 'Charger un exemple'],
    ['the empty list', 'saved', '#bDemo2', 'charge un exemple'],
  ] as const)('from %s', (_nom, onglet, bouton, libelle) => {
    const { E, m } = espace();
    const c = demarrerCadre(E);
    afficherOnglet(c, onglet);
    if (onglet === 'set') {
      const volet = $('#set-exemple').closest('section')!;
      expect(volet.textContent).toContain(AIDE_EXEMPLE);
      expect(volet.textContent).toContain(INDICE_EXEMPLE);
    }
    expect($(bouton).textContent).toBe(libelle);
    const ecrituresAvant = m.ecritures.length;
    $(bouton).click();
    expect(c.ui.tab).toBe('saved');
    expect($('#v-saved').hidden).toBe(false);
    expect([c.ui.step, c.ui.emode]).toEqual([4, 'grille']);
    vi.advanceTimersByTime(100);
    expect($('#rapport').textContent).toMatch(/^Exemple chargé : 4 mentions, 16 promotions, \d+ évaluations, résultats saisis · module Élèves activé\.$/);
    const fiches = lire(m, 'dnmade.fiches');
    expect(fiches.length).toBeGreaterThan(3);
    expect($('#v-saved').textContent).toContain('Évaluation intermédiaire — Mobilier modulaire en frêne');
    // Six keys, each written once: the workspace record, promotions, sheets, draft, modules, snapshot.
    expect(m.ecritures.slice(ecrituresAvant).map((e) => e.cle).sort()).toEqual([
      'dnmade.data', 'dnmade.draft', 'dnmade.fiches', 'dnmade.modules', 'dnmade.promos', 'zelmo.exemple',
    ]);
  });
});
