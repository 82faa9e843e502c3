// The change journal and canonical JSON.
import { describe, expect, it } from 'vitest';
import { ecrireJournal, journaliserModifications, lireJournal, modeleEvaluation } from '../../coffre/journal';
import { jsonCanonique } from '../../socle/json-canonique';

const T0 = '2026-01-05T08:00:00.000Z';
const T1 = '2026-01-06T09:30:00.123Z';

describe('jsonCanonique', () => {
  it.each([
    [{ b: 1, a: [true, null, 'x'] }, '{"a":[true,null,"x"],"b":1}'],
    [{ a: undefined, b: 2 }, '{"b":2}'],
    [[undefined, 1], '[null,1]'],
    [undefined, 'null'],
    ['é"\n', '"é\\"\\n"'],
    [{ é: 1, Z: 2, a: 3, _: 4 }, '{"Z":2,"_":4,"a":3,"é":1}'],
    [{ '\u{1F600}': 1, '\uFFFF': 2 }, '{"\u{1F600}":1,"\uFFFF":2}'], // UTF-16 code units, not code points
    [{ n: { y: [], x: {} } }, '{"n":{"x":{},"y":[]}}'],
    [1e21, '1e+21'],
  ])('%j → %s', (valeur, texte) => {
    expect(jsonCanonique(valeur)).toBe(texte);
  });

  it('member order does not matter, array order does', () => {
    expect(jsonCanonique({ a: 1, b: { c: 2, d: 3 } })).toBe(jsonCanonique({ b: { d: 3, c: 2 }, a: 1 }));
    expect(jsonCanonique({ l: [1, 2] })).not.toBe(jsonCanonique({ l: [2, 1] }));
  });
});

describe('modeleEvaluation', () => {
  it('drops the per-student members and writes the id last', () => {
    const fiche = { id: 'f1', titre: 'T', res: {}, eleves: [], eleveIds: [], eleveId: 'e', restit: {}, suivi: {},
      date: '2026-01-01', promoId: 'p', refV: 'v', semestre: 3 };
    const modele = modeleEvaluation(fiche);
    expect(Object.keys(modele)).toEqual(['titre', 'semestre', 'id']);
    expect(fiche.res).toEqual({}); // the sheet itself is untouched
  });
});

describe('lireJournal', () => {
  it.each([
    [null, []],
    ['pas du json', []],
    ['[1,2]', []],
    ['"texte"', []],
    [`{"a":"${T0}"}`, [['a', { le: T0, par: '' }]]],
    [`{"a":{"le":"${T0}","par":"Ana"}}`, [['a', { le: T0, par: 'Ana' }]]],
    [`{"a":{"le":"${T0}","par":3}}`, [['a', { le: T0, par: '' }]]],
    [`{"a":{"par":"Ana"},"b":4,"c":null}`, []],
  ])('%s', (texte, attendu) => {
    expect([...lireJournal(texte)]).toEqual(attendu);
  });
});

describe('journaliserModifications', () => {
  const fiche = (id: string, extra: object = {}) => ({ id, titre: `Évaluation ${id}`, res: {}, ...extra });
  const texte = (...fiches: object[]) => JSON.stringify(fiches);
  const journal0 = lireJournal(JSON.stringify({ a: { le: T0, par: 'Ana' }, b: { le: T0, par: 'Ana' } }));
  const avant = texte(fiche('a'), fiche('b'));

  it('answers null for identical texts without reading them', () => {
    expect(journaliserModifications('{pas lu', '{pas lu', journal0, T1, 'Bo')).toBeNull();
    expect(journaliserModifications(null, undefined, journal0, T1, 'Bo')).toBeNull();
  });

  it('a result change only leaves the journal untouched', () => {
    const apres = texte(fiche('a', { res: { e1: { n: 3 } } }), fiche('b'));
    expect(journaliserModifications(avant, apres, journal0, T1, 'Bo')).toBeNull();
  });

  it('a member order change only is not a change', () => {
    const apres = JSON.stringify([{ res: {}, titre: 'Évaluation a', id: 'a' }, fiche('b')]);
    expect(journaliserModifications(avant, apres, journal0, T1, 'Bo')).toBeNull();
  });

  it('a title change records the instant and the name; two changed sheets both get entries', () => {
    const un = journaliserModifications(avant, texte(fiche('a', { titre: 'Nouveau' }), fiche('b')), journal0, T1, 'Bo');
    expect([...un!]).toEqual([['a', { le: T1, par: 'Bo' }], ['b', { le: T0, par: 'Ana' }]]);
    const deux = journaliserModifications(avant, texte(fiche('a', { t: 1 }), fiche('b', { t: 2 })), journal0, T1, 'Bo');
    expect([...deux!.values()].every((e) => e.le === T1 && e.par === 'Bo')).toBe(true);
  });

  it('removing a sheet drops its member even though no sheet changed', () => {
    const r = journaliserModifications(avant, texte(fiche('b')), journal0, T1, 'Bo');
    expect([...r!]).toEqual([['b', { le: T0, par: 'Ana' }]]);
  });

  it('new sheets are recorded, in the order of the sheets; odd elements are ignored', () => {
    const apres = JSON.stringify([fiche('c'), 5, null, { id: '' }, { titre: 'sans id' }, fiche('a'), fiche('b')]);
    const r = journaliserModifications(avant, apres, journal0, T1, 'Bo');
    expect([...r!.keys()]).toEqual(['c', 'a', 'b']);
    expect(r!.get('c')).toEqual({ le: T1, par: 'Bo' });
  });

  it('an unreadable previous text counts as no sheets', () => {
    const r = journaliserModifications('{cassé', texte(fiche('a')), new Map(), T1, 'Bo');
    expect([...r!]).toEqual([['a', { le: T1, par: 'Bo' }]]);
  });

  it('a bare-instant member is written back in object form', () => {
    const ancien = lireJournal(`{"a":"${T0}"}`);
    const r = journaliserModifications(texte(fiche('a')), texte(fiche('a'), fiche('z')), ancien, T1, 'Bo');
    expect(ecrireJournal(r!)).toBe(`{"a":{"le":"${T0}","par":""},"z":{"le":"${T1}","par":"Bo"}}`);
  });
});
