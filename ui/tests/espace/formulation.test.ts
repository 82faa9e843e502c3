// Step 3: lines and their keys, joining and separating them, deliverables on lines, what an edit
// would hide, and the geometry of the magnetic drag; properties over any sequence of edits.
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { aBouge, attraction, cibleProche, distanceRect, positionFantome, PORTEE } from '../../espace/modele/aimant';
import { normaliserEchelles } from '../../espace/modele/echelles';
import { cleanOps, vierge } from '../../espace/modele/fiche';
import {
  addLivrTo, attachTo, cleDeCode, critLabel, delier, detachCode, ligTitre, lignesOf, linkSelection, removeLivrFrom,
  resultatsMasques, resumeFormulation, setLibelle,
} from '../../espace/modele/formulation';
import type { Fiche, Item, Regroupement } from '../../espace/modele/types';

const item = (code: string, autres: Partial<Item> = {}): Item => ({ code, ecs: [], libelle: '', livrables: [], op: '', coef: 1, ...autres });

function fiche(items: Item[], ops: Regroupement[] = [], res: Fiche['res'] = {}): Fiche {
  return { ...vierge(normaliserEchelles({})), livrables: ['Carnet', 'Maquettes', 'Planches'], items, ops, res };
}

/** The lines as "key: codes". */
const vue = (f: Fiche) => lignesOf(f).map((l) => (l.kind === 'op' ? `OP ${l.rang}: ${l.items.map((i) => i.code).join('+')}` : l.item.code));

const REF = {
  competences: [
    { code: 'C4.1', libelle: 'Identifier des ressources.', bloc: '4', ecs: [] },
    { code: 'C10.3', libelle: 'Expérimenter.', bloc: '10', ecs: [] },
  ],
};

describe('lines', () => {
  it('groupings first in the order of ops (those with items), then single items in item order', () => {
    const f = fiche(
      [item('C1.1', { op: 'h' }), item('C2.1'), item('C3.1', { op: 'g' }), item('C4.1', { op: 'g' }), item('C5.1', { op: 'perdu' }), item('C6.1', { op: 'h' })],
      [{ id: 'vide', libelle: '', livrables: [] }, { id: 'g', libelle: '', livrables: [] }, { id: 'h', libelle: '', livrables: [] }],
    );
    expect(vue(f)).toEqual(['OP 2: C3.1+C4.1', 'OP 3: C1.1+C6.1', 'C2.1', 'C5.1']);
    expect(lignesOf(f).map((l) => l.cle)).toEqual(['op:g', 'op:h', 'one:C2.1', 'one:C5.1']);
    expect([cleDeCode(f, 'C6.1'), cleDeCode(f, 'C5.1'), cleDeCode(f, 'C9.9')]).toEqual(['op:h', 'one:C5.1', undefined]);
  });

  it.each([
    ['a grouping without formulation', [item('C4.1', { op: 'g' }), item('C10.3', { op: 'g' })], [{ id: 'g', libelle: ' ', livrables: [] }], 'C4.1 + C10.3 · (compétence opérationnelle à formuler)'],
    ['a formulated grouping', [item('C4.1', { op: 'g' }), item('C10.3', { op: 'g' })], [{ id: 'g', libelle: 'Éprouver', livrables: [] }], 'C4.1 + C10.3 · Éprouver'],
    ['a single item with its formulation', [item('C4.1', { libelle: 'Trouver' })], [], 'C4.1 · Trouver'],
    ['a single item without: the framework\'s wording', [item('C4.1')], [], 'C4.1 · Identifier des ressources.'],
    ['an item the framework lacks', [item('C99')], [], 'C99'],
  ])('title of %s', (_cas, items, ops, titre) => {
    expect(ligTitre(lignesOf(fiche(items, ops))[0]!, REF as never)).toBe(titre);
  });

  it.each([
    [[], [], 'rien à formuler'],
    [[item('C1.1')], [], '1 ligne · 0 regroupement · 0 formulée'],
    [[item('C1.1', { op: 'g' }), item('C2.1', { op: 'g' }), item('C3.1', { libelle: 'x' }), item('C4.1', { libelle: ' ' })],
      [{ id: 'g', libelle: 'y', livrables: [] }], '3 lignes · 1 regroupement · 2 formulées'],
  ])('summary of step 3 (%#)', (items, ops, resume) => {
    expect(resumeFormulation(fiche(items, ops))).toBe(resume);
  });

  it.each([[' Attendu ', 'Attendu'], ['   ', 'Critère observable'], [undefined, 'Critère observable']])('the vocabulary %j names the field %j', (v, nom) => {
    expect(critLabel({ critLabel: v })).toBe(nom);
  });
});

describe('joining and separating', () => {
  it('C4.1 on C4.3 makes OP 1; C10.3 joins it; C4.1 leaves; C4.3 leaves and OP 1 dissolves into C10.3', () => {
    const f = fiche([
      item('C4.1', { livrables: ['Carnet'] }), item('C4.3', { libelle: 'Corpus', critere: 'ancien', livrables: ['Planches'] }),
      item('C10.3', { livrables: ['Maquettes'] }),
    ]);
    expect(attachTo(f, 'one:C4.3', 'C4.1')).toBe(true);
    const g = f.ops[0]!;
    expect(g).toMatchObject({ libelle: 'Corpus', critere: 'ancien', livrables: ['Planches', 'Carnet'] });
    expect(vue(f)).toEqual(['OP 1: C4.1+C4.3', 'C10.3']);
    expect(attachTo(f, `op:${g.id}`, 'C10.3')).toBe(true);
    expect(attachTo(f, `op:${g.id}`, 'C10.3')).toBe(false);
    expect(g.livrables).toEqual(['Planches', 'Carnet', 'Maquettes']);
    expect(detachCode(f, 'C4.1')).toBe(true);
    expect(vue(f)).toEqual(['OP 1: C4.3+C10.3', 'C4.1']);
    expect(f.items[0]!.livrables).toEqual(['Carnet', 'Planches', 'Maquettes']);
    setLibelle(f, `op:${g.id}`, 'Corpus et maquettes');
    detachCode(f, 'C4.3');
    expect(vue(f)).toEqual(['C4.1', 'C4.3', 'C10.3']);
    expect(f.items[2]).toMatchObject({ op: '', libelle: 'Corpus et maquettes' });
    expect(f.ops).toEqual([]);
  });

  it('does nothing for unknown codes or keys, a line onto itself, or a single item detached', () => {
    const f = fiche([item('C1.1'), item('C2.1')]);
    const avant = JSON.stringify(f);
    expect([
      attachTo(f, 'one:C1.1', 'C1.1'), attachTo(f, 'one:C9', 'C1.1'), attachTo(f, 'op:x', 'C1.1'), attachTo(f, 'x', 'C1.1'),
      attachTo(f, 'one:C2.1', 'C9'), detachCode(f, 'C1.1'), delier(f, 'x'),
    ]).toEqual([false, false, false, false, false, false, false]);
    expect(JSON.stringify(f)).toBe(avant);
  });

  it('a code dropped on a single item that is in fact grouped joins that grouping', () => {
    const f = fiche([item('A', { op: 'g' }), item('B', { op: 'g' }), item('C')], [{ id: 'g', libelle: '', livrables: [] }]);
    attachTo(f, 'one:A', 'C');
    expect(vue(f)).toEqual(['OP 1: A+B+C']);
  });

  it('linking two ticked groupings merges them into the first, which keeps its rank, deliverables and formulation', () => {
    const f = fiche(
      [item('A', { op: 'g' }), item('B', { op: 'g' }), item('C', { op: 'h' }), item('D', { op: 'h' }), item('E', { libelle: 'E seul', livrables: ['Carnet'] }), item('F')],
      [{ id: 'g', libelle: '', livrables: ['Maquettes'] }, { id: 'h', libelle: 'Formulé', livrables: ['Planches'] }],
    );
    expect(linkSelection(f, ['op:h', 'one:E', 'op:g'])).toBe('g');
    expect(vue(f)).toEqual(['OP 1: A+B+C+D+E', 'F']);
    expect(f.ops).toEqual([{ id: 'g', libelle: 'Formulé', livrables: ['Maquettes', 'Planches', 'Carnet'] }]);
  });

  it('linking single items appends a grouping that takes the first formulation it meets', () => {
    const f = fiche([item('A'), item('B', { libelle: 'B formulé', livrables: ['Carnet'] }), item('C', { libelle: 'C formulé' })], [{ id: 'g0', libelle: '', livrables: [] }]);
    expect(linkSelection(f, ['one:A'])).toBeNull();
    const id = linkSelection(f, ['one:C', 'one:B'])!;
    expect(f.ops).toEqual([{ id, libelle: 'B formulé', livrables: ['Carnet'] }]);
    expect(vue(f)).toEqual(['OP 1: B+C', 'A']);
  });

  it('"Délier" makes every item single with the grouping\'s deliverables', () => {
    const f = fiche([item('A', { op: 'g', livrables: ['Carnet'] }), item('B', { op: 'g' }), item('C', { op: 'g' })], [{ id: 'g', libelle: 'x', livrables: ['Planches'] }]);
    expect(delier(f, 'g')).toBe(true);
    expect(f.items.map((i) => [i.code, i.op, i.livrables])).toEqual([['A', '', ['Carnet', 'Planches']], ['B', '', ['Planches']], ['C', '', ['Planches']]]);
    expect(f.ops).toEqual([]);
  });

  it('deliverables: only the sheet\'s, once per line; removed from a line', () => {
    const f = fiche([item('A', { op: 'g' }), item('B', { op: 'g' }), item('C')], [{ id: 'g', libelle: '', livrables: [] }]);
    expect([addLivrTo(f, 'op:g', 'Carnet'), addLivrTo(f, 'op:g', 'Carnet'), addLivrTo(f, 'one:C', 'Inconnu'), addLivrTo(f, 'one:A', 'Carnet')])
      .toEqual([true, false, false, false]);
    expect([removeLivrFrom(f, 'op:g', 'Carnet'), removeLivrFrom(f, 'op:g', 'Carnet')]).toEqual([true, false]);
  });
});

describe('what an edit of the lines would hide', () => {
  const res = {
    s1: { n: { 'one:A': 2 }, p: {}, obs: {} },
    s2: { n: { 'op:g': 1 }, obs: {} },
    s3: { n: {}, obs: { 'one:B': 'Bien' } },
    s4: { n: { 'one:A': null, 'one:B': '' }, obs: { 'one:B': '  ' } },
  };
  const f = () => fiche([item('A'), item('B'), item('C', { op: 'g' }), item('D', { op: 'g' })], [{ id: 'g', libelle: '', livrables: [] }], structuredClone(res));

  it.each<[string, (x: Fiche) => unknown, string[], number]>([
    ['joining A to the grouping', (x) => attachTo(x, 'op:g', 'A'), ['one:A'], 1],
    ['joining A and B', (x) => attachTo(x, 'one:B', 'A'), ['one:A', 'one:B'], 2],
    ['separating the grouping', (x) => delier(x, 'g'), ['op:g'], 1],
    ['detaching C, which dissolves the grouping', (x) => detachCode(x, 'C'), ['op:g'], 1],
    ['a deliverable added', (x) => addLivrTo(x, 'one:A', 'Carnet'), [], 0],
    ['linking B with the grouping', (x) => linkSelection(x, ['one:B', 'op:g']), ['one:B'], 1],
  ])('%s', (_cas, edition, cles, eleves) => {
    const x = f();
    const avant = JSON.stringify(x);
    expect(resultatsMasques(x, edition)).toEqual({ cles, eleves });
    expect(JSON.stringify(x)).toBe(avant);
  });
});

describe('the magnetic drag', () => {
  const r = { left: 100, top: 100, right: 300, bottom: 150 };

  it.each([
    [{ x: 150, y: 120 }, 0], [{ x: 62, y: 120 }, 38], [{ x: 61, y: 120 }, 39], [{ x: 330, y: 190 }, 50], [{ x: 200, y: 188 }, 38],
  ])('distance from %j to the zone is %d', (p, d) => expect(distanceRect(p, r)).toBe(d));

  it('takes the nearest zone within 38 pixels, the first on a tie, none at 39', () => {
    const zones = [r, { left: 100, top: 160, right: 300, bottom: 200 }];
    expect(cibleProche({ x: 200, y: 152 }, zones)).toEqual({ index: 0, distance: 2 });
    expect(cibleProche({ x: 200, y: 158 }, zones)).toEqual({ index: 1, distance: 2 });
    expect(cibleProche({ x: 200, y: 155 }, zones)?.index).toBe(0);
    expect(cibleProche({ x: 61, y: 120 }, zones)).toBeNull();
    expect(cibleProche({ x: 62, y: 120 }, zones)).toEqual({ index: 0, distance: PORTEE });
  });

  it('starts a drag at 5 pixels of movement', () => {
    expect([aBouge({ x: 0, y: 0 }, { x: 3, y: 3.9 }), aBouge({ x: 0, y: 0 }, { x: 3, y: 4 })]).toEqual([false, true]);
  });

  it('places the ghost beside the pointer, pulled toward the target the closer it is', () => {
    expect(positionFantome({ x: 10, y: 20 })).toEqual({ x: 24, y: 30 });
    expect(attraction(0)).toBeCloseTo(0.9);
    expect(attraction(38)).toBe(0);
    expect(attraction(19)).toBeCloseTo(0.9 * Math.pow(0.5, 1.5));
    const tire = positionFantome({ x: 150, y: 120 }, { rect: r, distance: 0 });
    expect(tire.x).toBeCloseTo(164 + (126 - 164) * 0.9);
    expect(tire.y).toBeCloseTo(130 + (118 - 130) * 0.9);
    expect(positionFantome({ x: 61, y: 120 }, { rect: r, distance: 39 })).toEqual({ x: 75, y: 130 });
  });
});

describe('properties of any sequence of edits', () => {
  const CODES = ['A', 'B', 'C', 'D', 'E', 'F'];
  const LIVRABLES = ['Carnet', 'Maquettes', 'Planches'];
  const sousListe = fc.subarray(LIVRABLES);

  /** A sheet in the shape the editor keeps: groupings of at least two items, deliverables among the sheet's, some results. */
  const depart = fc
    .record({
      n: fc.integer({ min: 1, max: CODES.length }),
      groupes: fc.array(fc.integer({ min: 0, max: 2 }), { minLength: CODES.length, maxLength: CODES.length }),
      livItems: fc.array(sousListe, { minLength: CODES.length, maxLength: CODES.length }),
      livOps: fc.array(sousListe, { minLength: 3, maxLength: 3 }),
      libelles: fc.array(fc.constantFrom('', 'formulé'), { minLength: 9, maxLength: 9 }),
      niveaux: fc.dictionary(fc.constantFrom('s1', 's2', 's3'), fc.dictionary(fc.constantFrom('one:A', 'one:B', 'op:g1', 'op:g2', 'one:E'), fc.integer({ min: 0, max: 3 }))),
    })
    .map(({ n, groupes, livItems, livOps, libelles, niveaux }) => {
      const items = CODES.slice(0, n).map((code, i) => item(code, { op: groupes[i] ? `g${groupes[i]}` : '', livrables: livItems[i]!, libelle: libelles[i]! }));
      const ops = [1, 2].map((k) => ({ id: `g${k}`, libelle: libelles[6 + k]!, livrables: livOps[k]! }));
      const f = fiche(items, ops, Object.fromEntries(Object.entries(niveaux).map(([e, n]) => [e, { n, obs: {} }])));
      f.livrables = [...LIVRABLES];
      return f;
    });

  type Edition = (f: Fiche) => unknown;
  const cle = fc.oneof(fc.constantFrom(...CODES).map((c) => `one:${c}`), fc.constantFrom('g1', 'g2', 'g3').map((g) => `op:${g}`));
  /** Keys of the sheet's current lines are the interesting ones; drawn as indices into them. */
  const cleDeLigne = fc.nat().map((i) => (f: Fiche) => {
    const l = lignesOf(f);
    return l.length ? l[i % l.length]!.cle : 'one:A';
  });
  const edition: fc.Arbitrary<[string, Edition]> = fc.oneof(
    fc.tuple(cleDeLigne, fc.constantFrom(...CODES)).map(([k, c]): [string, Edition] => [`attachTo(·, ${c})`, (f) => attachTo(f, k(f), c)]),
    fc.tuple(cle, fc.constantFrom(...CODES)).map(([k, c]): [string, Edition] => [`attachTo(${k}, ${c})`, (f) => attachTo(f, k, c)]),
    fc.constantFrom(...CODES).map((c): [string, Edition] => [`detachCode(${c})`, (f) => detachCode(f, c)]),
    fc.array(cleDeLigne, { maxLength: 4 }).map((ks): [string, Edition] => ['linkSelection', (f) => linkSelection(f, ks.map((k) => k(f)))]),
    fc.nat().map((i): [string, Edition] => ['delier', (f) => delier(f, f.ops.length ? f.ops[i % f.ops.length]!.id : 'x')]),
    fc.tuple(cleDeLigne, fc.constantFrom(...LIVRABLES, 'Inconnu')).map(([k, l]): [string, Edition] => ['addLivrTo', (f) => addLivrTo(f, k(f), l)]),
    fc.tuple(cleDeLigne, fc.constantFrom(...LIVRABLES)).map(([k, l]): [string, Edition] => ['removeLivrFrom', (f) => removeLivrFrom(f, k(f), l)]),
  );

  it('every grouping keeps two items, deliverables stay the sheet\'s, no item is lost, results are never touched', () => {
    fc.assert(
      fc.property(depart, fc.array(edition, { maxLength: 12 }), (f, editions) => {
        // The starting sheet in the editor's shape.
        cleanOps(f);
        const codes = f.items.map((i) => i.code).sort();
        const res = JSON.stringify(f.res);
        for (const [, e] of editions) {
          const masque = resultatsMasques(f, e);
          const avant = new Set(lignesOf(f).map((l) => l.cle));
          e(f);
          const apres = new Set(lignesOf(f).map((l) => l.cle));
          expect([...avant].filter((k) => !apres.has(k))).toEqual(masque.cles);
          const ops = new Set(f.ops.map((o) => o.id));
          for (const o of f.ops) expect(f.items.filter((i) => i.op === o.id).length).toBeGreaterThanOrEqual(2);
          for (const i of f.items) expect(i.op === '' || ops.has(i.op)).toBe(true);
          for (const l of [...f.items, ...f.ops].flatMap((x) => x.livrables)) expect(f.livrables).toContain(l);
          expect(f.items.map((i) => i.code).sort()).toEqual(codes);
          expect(JSON.stringify(f.res)).toBe(res);
        }
      }),
      { numRuns: 300 },
    );
  });
});
