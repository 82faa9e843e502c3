// @vitest-environment jsdom
// The page's one live region: reports shown 3.2 seconds, notices read only, neither silencing the
// other, whichever bundle's copy of the module speaks.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { annoncer, DUREE_RAPPORT, ID_RAPPORT, rapporter } from '../../socle/annonceur';
import { pageEssai } from './page-essai';

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  pageEssai();
});

const region = () => document.getElementById(ID_RAPPORT)!;
const etat = () => [region().textContent, region().classList.contains('visible')];

describe('the live region', () => {
  it('is made once, polite and whole, at the start of the body', () => {
    pageEssai('main');
    annoncer('a');
    rapporter('b');
    expect(document.querySelectorAll('[aria-live]')).toHaveLength(1);
    expect(document.body.firstElementChild).toBe(region());
    expect(['role', 'aria-live', 'aria-atomic'].map((a) => region().getAttribute(a))).toEqual(['status', 'polite', 'true']);
    expect(region().className).toBe('toast');
  });

  type Pas = ['rapport' | 'notice', string] | ['attendre', number];
  it.each<[string, Pas[], [string, boolean][]]>([
    // steps, then the region's text and visibility after each step
    ['a report is shown 3.2 s, then leaves', [['rapport', 'Enregistré.'], ['attendre', 40], ['attendre', DUREE_RAPPORT - 1], ['attendre', 1]],
      [['', false], ['Enregistré.', true], ['Enregistré.', true], ['', false]]],
    ['the same report again is emptied, then set again', [['rapport', 'A'], ['attendre', 100], ['rapport', 'A'], ['attendre', 40]],
      [['', false], ['A', true], ['', true], ['A', true]]],
    ['a report takes the place of the one shown, for its own 3.2 s', [['rapport', 'A'], ['attendre', 1000], ['rapport', 'B'], ['attendre', 40 + DUREE_RAPPORT - 1], ['attendre', 1]],
      [['', false], ['A', true], ['', true], ['B', true], ['', false]]],
    ['a notice is read, not shown, and stays', [['notice', 'Document enregistré'], ['attendre', 40], ['attendre', 60_000]],
      [['', false], ['Document enregistré', false], ['Document enregistré', false]]],
    ['a notice during a report is read once the report has gone', [['rapport', 'A'], ['attendre', 100], ['notice', 'N'], ['attendre', DUREE_RAPPORT - 61], ['attendre', 1], ['attendre', 40]],
      [['', false], ['A', true], ['A', true], ['A', true], ['', false], ['N', false]]],
    ['a report right after a notice does not silence it', [['notice', 'N'], ['rapport', 'A'], ['attendre', 40], ['attendre', DUREE_RAPPORT], ['attendre', 40]],
      [['', false], ['', false], ['A', true], ['', false], ['N', false]]],
    ['two notices at once are read together', [['notice', 'N1.'], ['notice', 'N2.'], ['attendre', 40]],
      [['', false], ['', false], ['N1. N2.', false]]],
    ['a report replaces a notice already read', [['notice', 'N'], ['attendre', 40], ['rapport', 'A'], ['attendre', 40], ['attendre', DUREE_RAPPORT + 40]],
      [['', false], ['N', false], ['', false], ['A', true], ['', false]]],
  ])('%s', (_, pas, attendus) => {
    const vus = pas.map((p) => {
      if (p[0] === 'attendre') vi.advanceTimersByTime(p[1]);
      else if (p[0] === 'rapport') rapporter(p[1]);
      else annoncer(p[1]);
      return etat();
    });
    expect(vus).toEqual(attendus);
  });

  it("is shared by the two bundles' copies of the module", async () => {
    vi.resetModules();
    const autre = await import('../../socle/annonceur');
    expect(autre.rapporter).not.toBe(rapporter);
    rapporter('Fichier enregistré : a.docx');
    autre.annoncer('Document enregistré : a.docx');
    vi.advanceTimersByTime(40);
    expect(etat()).toEqual(['Fichier enregistré : a.docx', true]);
    vi.advanceTimersByTime(DUREE_RAPPORT + 40);
    expect(etat()).toEqual(['Document enregistré : a.docx', false]);
    expect(document.querySelectorAll('[aria-live]')).toHaveLength(1);
  });
});
