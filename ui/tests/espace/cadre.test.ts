// @vitest-environment jsdom
// The frame in a document: the tab states and the views shown, the reports' live region.
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Onglet } from '../../espace/modele/interface';
import { afficherOnglet, demarrerCadre } from '../../espace/vues/cadre';
import { DUREE_RAPPORT } from '../../socle/annonceur';
import { espace } from './outils';

afterEach(() => {
  document.body.replaceChildren();
  vi.useRealTimers();
});

function cadre() {
  const { E } = espace();
  return demarrerCadre(E);
}

const selectionnes = () =>
  [...document.querySelectorAll('#tabs [role=tab]')].filter((t) => t.getAttribute('aria-selected') === 'true').map((t) => t.id);
const visibles = () => [...document.querySelectorAll<HTMLElement>('main .vue')].filter((v) => !v.hidden).map((v) => v.id);

describe('the tab states', () => {
  it.each([
    ['saved', 't-saved', 'v-saved'],
    ['new', 't-saved', 'v-new'],
    ['prog', 't-prog', 'v-prog'],
    ['ref', 't-ref', 'v-ref'],
    ['org', 't-org', 'v-org'],
    ['set', 't-set', 'v-set'],
  ] as const)('%s selects %s and shows %s alone', (tab: Onglet, bouton, vue) => {
    const c = cadre();
    afficherOnglet(c, tab);
    expect(selectionnes()).toEqual([bouton]);
    expect(visibles()).toEqual([vue]);
    expect(document.getElementById(bouton)!.getAttribute('aria-controls')).toBe(vue);
    expect(document.getElementById(vue)!.getAttribute('role')).toBe('tabpanel');
  });

  it('starts on "Mes évaluations", with the device on the root element', () => {
    cadre();
    expect(selectionnes()).toEqual(['t-saved']);
    expect(visibles()).toEqual(['v-saved']);
    expect(document.documentElement.dataset.device).toBe('desktop');
  });
});

describe('reports', () => {
  it('go through one polite live region, and leave it after 3.2 seconds', () => {
    vi.useFakeTimers();
    const c = cadre();
    const zone = document.getElementById('rapport')!;
    expect([zone.getAttribute('role'), zone.getAttribute('aria-live')]).toEqual(['status', 'polite']);
    c.rapport('Liste d\'origine rétablie.');
    vi.advanceTimersByTime(100);
    expect(zone.textContent).toBe("Liste d'origine rétablie.");
    // The same words again are emptied then set again, so that they are announced again.
    c.rapport("Liste d'origine rétablie.");
    expect(zone.textContent).toBe('');
    vi.advanceTimersByTime(100);
    expect(zone.textContent).toBe("Liste d'origine rétablie.");
    vi.advanceTimersByTime(DUREE_RAPPORT);
    expect(zone.textContent).toBe('');
    expect(document.querySelectorAll('[aria-live]')).toHaveLength(1);
  });
});
