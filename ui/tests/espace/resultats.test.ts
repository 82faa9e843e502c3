// Scales and results: the scale settings and a sheet's scale, level colours, the gauge's bands,
// snapping and keyboard steps, the result record's repair, hand-in statuses and derived counts.
import { describe, expect, it } from 'vitest';
import {
  basculerEchelle, choisirDefaut, choisirEchelle, choixEchelles, echelleDeFiche, nivColor, nivHex, normaliserEchelles, saisirLibre,
} from '../../espace/modele/echelles';
import {
  aideEtapeEleves, compteEleves, eleveDone, elevesNonFinis, estOf, nbIndiv, niveauxDejaSaisis, pasClavier, pctBounds, pctLvl, pctOf,
  pctPointeur, pctSnap, pctTxt, rendusManquants, resOf, setEst, setPct, setRest,
} from '../../espace/modele/resultats';
import { saveEch } from '../../espace/modele/espace';
import { evalStats } from '../../espace/modele/statuts';
import type { Fiche, Item } from '../../espace/modele/types';
import { atelier } from './atelier';
import { lire } from './outils';

const item = (code: string): Item => ({ code, ecs: [], libelle: '', livrables: [], op: '', coef: 1 });

/** The Objet year-2 promotion (Ana, Bruno, Chloé) on two lines, four levels. */
function fiche(res: Record<string, unknown> = {}) {
  const { E } = atelier({ brouillon: { classes: ['DNO-2024-2027'], classe: 'DNO-2024-2027', items: [item('C1.1'), item('C1.2')], ops: [], res } });
  return { E, f: E.F };
}

describe('scale settings', () => {
  it.each([
    ['dn only', { actifs: ['dn'] }, ['maitrise'], 'maitrise'],
    ['acq without default', { actifs: ['acq'] }, ['acq'], 'acq'],
    ['unreadable', 'pas du json', ['maitrise'], 'maitrise'],
    ['default not active', { actifs: ['acq', 'note'], def: 'libre' }, ['acq', 'note'], 'acq'],
  ])('%s loads as %j', (_, brut, actifs, def) => {
    expect(normaliserEchelles(brut)).toMatchObject({ actifs, def });
  });

  it('the default cannot be switched off nor an inactive scale made default; custom labels need some text', () => {
    const ech = normaliserEchelles({ actifs: ['maitrise'] });
    expect([basculerEchelle(ech, 'maitrise'), basculerEchelle(ech, 'dn'), basculerEchelle(ech, 'note')]).toEqual([false, false, true]);
    expect(choisirDefaut(ech, 'acq')).toBeNull();
    expect(choisirDefaut(ech, 'note')).toBe('Échelle par défaut : Note chiffrée');
    expect(saisirLibre(ech, ' / /  ')).toBe(false);
    expect(ech.libre).toBeUndefined();
    expect(saisirLibre(ech, 'Bof / Bien /  / Top')).toBe(true);
    expect(ech.libre).toEqual(['Bof', 'Bien', 'Top']);
  });

  it('are stored as edited, other stored fields kept, and a new sheet takes the custom labels', () => {
    const { E, m } = atelier({ entrees: { 'dnmade.echelles': { actifs: ['maitrise', 'dn'], autre: 1 } } });
    basculerEchelle(E.ECH, 'libre');
    choisirDefaut(E.ECH, 'libre');
    saisirLibre(E.ECH, 'Bof / Top');
    saveEch(E);
    expect(lire(m, 'dnmade.echelles')).toEqual({ actifs: ['maitrise', 'libre'], def: 'libre', libre: ['Bof', 'Top'], autre: 1 });
    const f = { preset: '', niveaux: [] as string[], opts: { obs: true, coef: false } };
    echelleDeFiche(f, E.ECH, false);
    expect(f).toMatchObject({ preset: 'libre', niveaux: ['Bof', 'Top'] });
  });
});

describe("a sheet's scale", () => {
  const ech = normaliserEchelles({ actifs: ['maitrise', 'acq'], def: 'acq' });

  it('offers the active scales and its own, marked default or deactivated, never dn', () => {
    expect(choixEchelles(ech, 'note').map((c) => c.libelle)).toEqual([
      'Niveaux de maîtrise', "Degrés d'acquisition (par défaut)", 'Note chiffrée — désactivée',
    ]);
    expect(choixEchelles(normaliserEchelles({}), 'maitrise')).toHaveLength(1);
  });

  it('a dn sheet moves to the default scale, keeping its labels once levels are entered', () => {
    const dn = ['Initié — DN1', 'Guidé — DN2', 'Autonome — DN3'];
    const sans = { preset: 'dn', niveaux: [...dn], opts: { obs: true, coef: false } };
    const avec = { preset: 'dn', niveaux: [...dn], opts: { obs: true, coef: false } };
    echelleDeFiche(sans, ech, false);
    echelleDeFiche(avec, ech, true);
    expect(sans).toMatchObject({ preset: 'acq', niveaux: ['Non acquis', "En cours d'acquisition", 'Acquis', 'Maîtrisé'] });
    expect(avec).toMatchObject({ preset: 'acq', niveaux: dn });
    const vide = { preset: '', niveaux: [] as string[], opts: { obs: true, coef: false } };
    echelleDeFiche(vide, ech, false);
    expect(vide.preset).toBe('acq');
  });

  it('choosing copies the labels, a numeric mark adds the coefficient, entered levels lock the choice', () => {
    const { f } = fiche();
    expect(choisirEchelle(f, ech, 'note', false)).toBe(true);
    expect([f.niveaux, f.opts.coef, f.opts.obs]).toEqual([['Note / 20'], true, true]);
    f.niveaux.push('x');
    expect(choisirEchelle(f, ech, 'maitrise', false) && f.opts.coef).toBe(false);
    expect(choisirEchelle(f, ech, 'acq', true)).toBe(false);
    expect(f.preset).toBe('maitrise');
    expect(niveauxDejaSaisis({ res: { ancien: { n: { 'one:X': 0 } } } })).toBe(true);
    expect(niveauxDejaSaisis({ res: { a: { n: { 'one:X': '' }, appr: 'bien' } } })).toBe(false);
  });
});

describe('level colours', () => {
  it.each([
    [0, 4, 'hsl(8, 58%, 56%)'], [3, 4, 'hsl(145, 58%, 56%)'], [0, 1, 'hsl(145, 58%, 56%)'], [1, 4, 'hsl(54, 58%, 56%)'],
  ])('level %i of %i on screen is %s', (i, n, c) => expect(nivColor(i, n)).toBe(c));

  it.each([[0, 4, 'DF9286'], [3, 4, '86DFAB'], [0, 1, '86DFAB']])('level %i of %i in documents is %s', (i, n, hex) => {
    expect(nivHex(i, n)).toBe(hex);
  });
});

describe('the gauge', () => {
  it.each([
    [1, [0, 100]], [2, [0, 50, 100]], [4, [0, 15, 50, 85, 100]], [5, [0, 12, 37.333, 62.667, 88, 100]],
  ])('%i levels have the bounds %j', (n, bornes) => {
    pctBounds(n).forEach((t, i) => expect(t).toBeCloseTo(bornes[i]!, 3));
  });

  // Released value → stored percentage and level.
  it.each([
    [4, 12, 0, 0], [4, 14.99, 0, 0], [4, 15, 15, 1], [4, 49.6, 49, 1], [4, 50.4, 50, 2], [4, 84.4, 84, 2], [4, 86, 100, 3],
    [5, 37.4, 38, 2], [5, 37.2, 37, 1], [5, 62.5, 62, 2], [5, 62.7, 63, 3], [5, 11.9, 0, 0],
    [2, 49, 0, 0], [2, 50, 100, 1], [1, 0, 100, 0], [1, 40, 100, 0],
  ])('with %i levels, %d settles at %d, level %i', (n, p, snap, lvl) => {
    expect(pctSnap(p, n)).toBe(snap);
    expect(pctLvl(snap, n)).toBe(lvl);
  });

  // Stored level (and percentage) → position shown.
  it.each([
    [4, { n: { k: 2 } }, 68], [4, { n: { k: 2 }, p: { k: 60 } }, 60], [4, { n: { k: 2 }, p: { k: 90 } }, 68],
    [4, { n: { k: 0 } }, 0], [4, { n: { k: 3 } }, 100], [4, { n: { k: 7 } }, 100], [2, { n: { k: 0 } }, 0], [2, { n: { k: 1 } }, 100],
    [1, { n: { k: 0 } }, 100], [4, { n: { k: '' } }, undefined], [4, {}, undefined],
  ])('with %i levels, %j shows at %s', (n, r, p) => expect(pctOf(r, 'k', n)).toBe(p));

  // From a state, a key gives a value (null clears, undefined: not the gauge's key).
  it.each([
    [undefined, 'ArrowRight', false, 0], [0, 'ArrowRight', false, 15], [15, 'ArrowUp', false, 16], [15, 'ArrowRight', true, 25],
    [84, 'ArrowRight', false, 100], [100, 'ArrowRight', false, 100], [100, 'ArrowLeft', false, 84], [100, 'ArrowDown', true, 75],
    [15, 'ArrowLeft', false, 0], [0, 'ArrowLeft', false, 0], [undefined, 'ArrowLeft', false, 0], [50, 'ArrowDown', true, 40],
    [50, 'Home', false, 0], [undefined, 'End', false, 100], [50, 'Delete', false, null], [50, 'Backspace', false, null], [50, 'a', false, undefined],
  ])('from %s, %s (Shift %s) gives %s on 4 levels', (p, touche, maj, v) => {
    expect(pasClavier(p, 4, touche, maj)).toBe(v);
  });

  it.each([
    [2, 0, 'ArrowRight', 100], [2, 100, 'ArrowLeft', 0], [1, undefined, 'ArrowRight', 100], [7, 0, 'ArrowRight', 9],
  ])('with %i levels from %s, %s gives %d', (n, p, touche, v) => expect(pasClavier(p, n, touche)).toBe(v));

  it('labels and pointer positions', () => {
    const niveaux = ['A', 'B', 'C', 'D'];
    expect([pctTxt(undefined, niveaux), pctTxt(0, niveaux), pctTxt(50, niveaux), pctTxt(100, niveaux)]).toEqual(['—', 'A', 'C', 'D']);
    expect([pctPointeur(150, 100, 200), pctPointeur(50, 100, 200), pctPointeur(400, 100, 200), pctPointeur(5, 0, 0)]).toEqual([25, 0, 100, 0]);
  });
});

describe('the result record', () => {
  it('is created empty and older levels are repaired to whole, non-negative numbers', () => {
    const { f } = fiche({ s1: { n: { a: 2.5, b: -1, c: '3', d: 'x', e: null } } });
    expect(resOf(f, 's2')).toEqual({ n: {}, p: {}, obs: {}, appr: '' });
    expect(resOf(f, 's1')).toEqual({ n: { a: 2, b: 0, c: 3, e: null }, p: {}, obs: {}, appr: '' });
  });

  it('a level hands the work in today; clearing removes level and percentage', () => {
    const { f } = fiche({ s1: { n: {}, nr: '2025-10-01' } });
    setPct(f, 's1', 'one:C1.1', 50, '2025-10-20');
    expect(f.res.s1).toMatchObject({ n: { 'one:C1.1': 2 }, p: { 'one:C1.1': 50 }, rendu: '2025-10-20' });
    expect(estOf(f.res.s1)).toBe('rendu');
    expect(f.res.s1).not.toHaveProperty('nr');
    setPct(f, 's1', 'one:C1.1', null);
    expect(f.res.s1).toMatchObject({ n: {}, p: {} });
  });

  it.each([
    ['nr', { n: { k: 1 }, obs: { k: 'ok' }, appr: 'bien' }, 'Niveaux, observations et appréciation de l\'élève effacés.', 'nr'],
    ['disp', { n: {}, obs: { k: ' ' } }, '', 'disp'],
    ['', { n: { k: 1 }, rendu: '2025-10-02' }, 'Des niveaux sont saisis pour cet élève : il reste « Rendu ».', 'rendu'],
    ['', { n: {}, rendu: '2025-10-02' }, '', ''],
    ['rendu', { n: {}, disp: '2025-10-02' }, '', 'rendu'],
  ] as const)('status %j on %j reports %j and reads %j', (est, r, rapport, lu) => {
    const { f } = fiche({ s1: structuredClone(r) });
    expect(setEst(f, 's1', est, '2025-10-20')).toBe(rapport);
    expect(estOf(f.res.s1)).toBe(lu);
    if (est === 'nr' || est === 'disp') expect(f.res.s1).toMatchObject({ n: {}, p: {}, obs: {}, appr: '', [est]: '2025-10-20' });
  });
});

describe('counts', () => {
  const res = () => ({
    s1: { n: { 'one:C1.1': 1, 'one:C1.2': 3 } },
    s2: { n: { 'one:C1.1': 0 }, obs: { 'one:C1.2': '' } },
    s3: { n: {}, nr: '2025-10-10' },
    ancien: { n: {}, appr: 'parti', rest: '2025-10-10' },
  });

  it('derive the header, the hand-in gaps, the individual results and who is unfinished', () => {
    const { E, f } = fiche(res());
    const st = evalStats(E, f);
    expect(st).toEqual({ eleves: 3, lignes: 2, faits: 1, partiels: 1 });
    expect(compteEleves(st)).toBe('1 / 3 élèves évalués · 1 commencé · 2 lignes');
    expect(compteEleves({ eleves: 1, lignes: 1, faits: 1, partiels: 0 })).toBe('1 / 1 élève évalué · 1 ligne');
    expect(rendusManquants(E, f)).toBe(0);
    expect(eleveDone(f, 's2')).toEqual({ faits: 1, lignes: 2 });
    expect(nbIndiv(f)).toBe(3);
    expect(elevesNonFinis(E, f).map((e) => e.id)).toEqual(['s2']);
    setPct(f, 's2', 'one:C1.1', null);
    setEst(f, 's2', '');
    expect(rendusManquants(E, f)).toBe(1);
    E.MOD.eleves = false;
    expect(rendusManquants(E, f)).toBe(0);
  });

  it('the hint follows who is done', () => {
    expect(aideEtapeEleves({ eleves: 0, lignes: 2, faits: 0 })).toMatch(/^Aucun élève\. .*, puis reviens ici pour évaluer chacun\.$/);
    expect(aideEtapeEleves({ eleves: 2, lignes: 0, faits: 0 })).toMatch(/^Aucune ligne/);
    expect(aideEtapeEleves({ eleves: 2, lignes: 1, faits: 2 })).toMatch(/^Tout le monde est évalué/);
    expect(aideEtapeEleves({ eleves: 2, lignes: 1, faits: 1 })).toMatch(/^Les résultats sont enregistrés/);
  });

  it('"Restitué" dates the hand-back and unticking removes it', () => {
    const { f } = fiche();
    setRest(f, 's1', true, '2025-11-02');
    expect((f.res.s1 as Fiche['res']).rest).toBe('2025-11-02');
    setRest(f, 's1', false);
    expect(f.res.s1).not.toHaveProperty('rest');
  });
});
