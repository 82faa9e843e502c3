// Step 4 on the draft: a row's state, the statuses that wait for a confirmation, and the entries,
// each stored with the draft.
import { describe, expect, it } from 'vitest';
import {
  changerRendu, cocherRestitue, etatLigneEleve, rendreAConfirmer, saisirAppreciation, saisirNiveau, saisirObservation,
  type EtatLigneEleve,
} from '../../espace/modele/etape-eleves';
import type { Est } from '../../espace/modele/resultats';
import type { Item } from '../../espace/modele/types';
import { atelier } from './atelier';
import { lire } from './outils';

const T = '2025-10-20';
const CLES = ['one:C1.1', 'one:C1.2'];
const item = (code: string): Item => ({ code, ecs: [], libelle: '', livrables: [], op: '', coef: 1 });

function brouillon(res: Record<string, unknown> = {}) {
  return atelier({ brouillon: { classes: ['DNO-2024-2027'], classe: 'DNO-2024-2027', items: [item('C1.1'), item('C1.2')], ops: [], res } });
}

describe('the state of a student\'s row', () => {
  it.each<[string, unknown, readonly string[], EtatLigneEleve, number]>([
    ['no record', undefined, CLES, '', 0],
    ['handed in, no level', { rendu: T, n: {} }, CLES, '', 0],
    ['one line of two', { n: { 'one:C1.1': 2 } }, CLES, 'partiel', 1],
    ['every line', { n: { 'one:C1.1': 2, 'one:C1.2': 0 } }, CLES, 'complet', 2],
    ['a cleared level is no level', { n: { 'one:C1.1': 2, 'one:C1.2': '' } }, CLES, 'partiel', 1],
    ['not handed in, stale levels kept', { nr: T, n: { 'one:C1.1': 2, 'one:C1.2': 1 } }, CLES, 'absent', 2],
    ['exempted', { disp: T, n: {} }, CLES, 'absent', 0],
    ['a sheet without lines is never complete', { n: {} }, [], '', 0],
  ])('%s', (_, r, cles, etat, faits) => {
    expect(etatLigneEleve(r, cles)).toEqual({ etat, faits });
  });
});

describe('a status that waits for a confirmation', () => {
  it.each<[string, unknown, Est, boolean]>([
    ['"Non rendu" over a level', { n: { 'one:C1.1': 1 } }, 'nr', true],
    ['"Dispensé" over an observation', { n: {}, obs: { 'one:C1.1': 'Soigné' } }, 'disp', true],
    ['"Non rendu" over an appreciation', { n: {}, appr: 'Bien' }, 'nr', true],
    ['"Non rendu" over blank texts only', { n: {}, obs: { 'one:C1.1': '  ' }, appr: ' ' }, 'nr', false],
    ['"Dispensé" with nothing entered', undefined, 'disp', false],
    ['"Rendu" over a level', { n: { 'one:C1.1': 1 } }, 'rendu', false],
    ['blank over a level', { n: { 'one:C1.1': 1 } }, '', false],
  ])('%s: %s', (_, r, est, attendu) => {
    const { E } = brouillon(r === undefined ? {} : { s1: r });
    expect(rendreAConfirmer(E, 's1', est)).toBe(attendu);
  });
});

describe('entries stored with the draft', () => {
  type Atelier = ReturnType<typeof brouillon>['E'];
  it.each<[string, string, (E: Atelier) => unknown, Record<string, unknown>]>([
    ['a level from the gauge', 's1', (E) => saisirNiveau(E, 's1', 'one:C1.1', 100), { n: { 'one:C1.1': 3 }, rendu: expect.any(String) }],
    ['a level cleared', 's2', (E) => saisirNiveau(E, 's2', 'one:C1.1', null), { n: {}, p: {} }],
    ['the hand-back ticked', 's1', (E) => cocherRestitue(E, 's1', true), { rest: expect.any(String) }],
    ['the hand-back unticked', 's2', (E) => cocherRestitue(E, 's2', false), { n: { 'one:C1.1': 2 } }],
    ['an observation', 's1', (E) => saisirObservation(E, 's1', 'one:C1.2', 'À reprendre'), { obs: { 'one:C1.2': 'À reprendre' } }],
    ['the appreciation', 's1', (E) => saisirAppreciation(E, 's1', 'Bon semestre'), { appr: 'Bon semestre' }],
    ['a status', 's1', (E) => changerRendu(E, 's1', 'rendu'), { rendu: expect.any(String) }],
  ])('%s', (_, id, saisir, attendu) => {
    const { E, m } = brouillon({ s2: { n: { 'one:C1.1': 2 }, p: { 'one:C1.1': 60 }, obs: {}, appr: '', rest: T } });
    saisir(E);
    const stocke = lire(m, 'dnmade.draft');
    expect(stocke.res[id]).toMatchObject(attendu);
    expect(stocke).toEqual(JSON.parse(JSON.stringify(E.F)));
  });

  it('"Non rendu" erases the entries, stores the draft and says so', () => {
    const { E, m } = brouillon({ s1: { n: { 'one:C1.1': 2 }, p: {}, obs: {}, appr: 'Bien' } });
    expect(changerRendu(E, 's1', 'nr')).toBe('Niveaux, observations et appréciation de l\'élève effacés.');
    expect(lire(m, 'dnmade.draft').res.s1).toMatchObject({ n: {}, appr: '', nr: expect.any(String) });
  });
});
