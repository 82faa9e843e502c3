import { describe, expect, it } from 'vitest';
import { enregistrerChargement, lireInstantane, retirerExemple } from '../../exemple/retrait-exemple';
import type { Entrees } from '../../socle/magasin';

// A stand-in for the loader: the example's framework, a promotion of its own (reused by a second
// loading), example students added to an existing promotion, its sheets (those of an earlier loading
// replaced), the draft and the modules; then the snapshot, recorded as the loader records it.
let tirage = 0;
function charger(e: Entrees): Entrees {
  const fiches = (JSON.parse(e['dnmade.fiches'] ?? '[]') as Record<string, unknown>[]).filter((f) => f.demo !== true);
  const promos = JSON.parse(e['dnmade.promos'] ?? '[]') as Record<string, unknown>[];
  const q = promos.find((p) => p.id === 'q');
  if (q) q.liste = [{ id: 's-q1', nom: 'Nina Vidal' }, { id: 's-ex1', nom: 'Élève Exemple' }];
  if (!promos.some((p) => p.id === 'px')) promos.push({ id: 'px', nom: 'DNE-2025-2028', liste: [{ id: 's-ex2', nom: 'Autre Exemple' }] });
  tirage++;
  const ex = [
    { id: `ex${tirage}a`, demo: true, titre: 'Exemple A', promoId: 'px', classes: ['DNE-2025-2028'], res: { 's-ex2': { n: { a: 1 } } } },
    { id: `ex${tirage}b`, demo: true, titre: 'Exemple B', promoId: 'q', classes: ['Q'], res: { 's-ex1': { n: { a: 2 } } } },
  ];
  const apres: Entrees = {
    ...e,
    'dnmade.data': JSON.stringify({ etab: { nom: 'Lycée Exemple' }, referentiel: 'DN MADE' }),
    'dnmade.promos': JSON.stringify(promos),
    'dnmade.fiches': JSON.stringify([...ex, ...fiches]),
    'dnmade.draft': JSON.stringify(ex[0]),
    'dnmade.modules': JSON.stringify({ base: true, eleves: true }),
  };
  apres['zelmo.exemple'] = JSON.stringify(enregistrerChargement(lireInstantane(e), e, apres));
  return apres;
}

function initial(): Entrees {
  return {
    'dnmade.data': JSON.stringify({ etab: { nom: '' } }),
    'dnmade.promos': JSON.stringify([{ id: 'q', nom: 'Q', liste: [{ id: 's-q1', nom: 'Nina Vidal' }] }]),
    'dnmade.fiches': JSON.stringify([{ id: 't0', titre: 'La mienne', promoId: 'q', classes: ['Q'] }]),
    'dnmade.draft': JSON.stringify({ id: 't0', titre: 'La mienne' }),
    'zelmo.modifications': JSON.stringify({ t0: { le: '2026-01-01T00:00:00.000Z', par: 'Moi' } }),
    'zelmo.identite': '{"id":"u","nom":"Moi"}',
  };
}

const fiches = (e: Entrees) => (JSON.parse(e['dnmade.fiches']!) as { id: string }[]).map((f) => f.id);
const promos = (e: Entrees) => (JSON.parse(e['dnmade.promos']!) as { id: string }[]).map((p) => p.id);
/** Marks a change of the sheets in the journal, as the store's handler does. */
function journal(e: Entrees, id: string): void {
  const j = JSON.parse(e['zelmo.modifications'] ?? '{}');
  j[id] = { le: '2026-02-01T00:00:00.000Z', par: 'Moi' };
  e['zelmo.modifications'] = JSON.stringify(j);
}

describe('removing the example', () => {
  it('after one or two loadings, brings back exactly the state before the first', () => {
    for (const fois of [1, 2]) {
      let e = initial();
      for (let i = 0; i < fois; i++) e = charger(e);
      journal(e, fiches(e)[0]!);
      const { entrees, bilan } = retirerExemple(e, lireInstantane(e)!);
      expect(bilan).toEqual({ evaluationsRetirees: 2, promotionsRetirees: 1, promotionsGardees: 0, etablissementConserve: false, referentielGarde: false });
      expect(entrees).toEqual(initial());
    }
  });

  it('keeps the sheets and promotions the teacher made between two loadings, and the example promotion they use', () => {
    let e = charger(initial());
    // The teacher's own work between the loadings: a sheet on the example's promotion, a promotion.
    const mienne = { id: 't1', titre: 'Workshop', promoId: 'px', classes: ['DNE-2025-2028'], res: { 's-ex2': { n: { a: 3 } } } };
    e['dnmade.fiches'] = JSON.stringify([mienne, ...JSON.parse(e['dnmade.fiches']!)]);
    e['dnmade.promos'] = JSON.stringify([...JSON.parse(e['dnmade.promos']!), { id: 'm', nom: 'M', liste: [] }]);
    journal(e, 't1');
    e = charger(e);
    const { entrees, bilan } = retirerExemple(e, lireInstantane(e)!);
    expect(fiches(entrees)).toEqual(['t1', 't0']);
    expect(promos(entrees)).toEqual(['q', 'px', 'm']);
    expect(bilan).toEqual({ evaluationsRetirees: 2, promotionsRetirees: 0, promotionsGardees: 1, etablissementConserve: false, referentielGarde: true });
    // The kept promotion's diploma and framework stay: the workspace record is the example's.
    expect(entrees['dnmade.data']).toBe(e['dnmade.data']);
    // The existing promotion, untouched since, loses the example's students.
    expect(JSON.parse(entrees['dnmade.promos']!)[0]).toEqual(JSON.parse(initial()['dnmade.promos']!)[0]);
    expect(Object.keys(JSON.parse(entrees['zelmo.modifications']!))).toEqual(['t0', 't1']);
    expect(entrees).not.toHaveProperty('zelmo.exemple');
  });

  it('keeps what the teacher changed since: the establishment, an edited promotion, the draft', () => {
    const e = charger(initial());
    e['dnmade.data'] = JSON.stringify({ etab: { nom: 'Lycée Réel' }, referentiel: 'DN MADE' });
    const ps = JSON.parse(e['dnmade.promos']!);
    ps[0].liste.push({ id: 's-q2', nom: 'Omar Réel' });
    e['dnmade.promos'] = JSON.stringify(ps);
    e['dnmade.draft'] = JSON.stringify({ id: 'brouillon', titre: 'En cours' });
    const { entrees, bilan } = retirerExemple(e, lireInstantane(e)!);
    expect(bilan.etablissementConserve).toBe(true);
    expect(entrees['dnmade.data']).toBe(e['dnmade.data']);
    expect(entrees['dnmade.draft']).toBe(e['dnmade.draft']);
    expect(JSON.parse(entrees['dnmade.promos']!)[0].liste.map((x: { id: string }) => x.id)).toEqual(['s-q1', 's-ex1', 's-q2']);
    // Entries the example added and nobody changed since go: the modules were absent before.
    expect(entrees).not.toHaveProperty('dnmade.modules');
  });

  it('compares stored values as JSON, whatever the members’ order', () => {
    const e = charger(initial());
    e['dnmade.data'] = JSON.stringify({ referentiel: 'DN MADE', etab: { nom: 'Lycée Exemple' } });
    const { entrees, bilan } = retirerExemple(e, lireInstantane(e)!);
    expect(bilan.etablissementConserve).toBe(false);
    expect(entrees['dnmade.data']).toBe(initial()['dnmade.data']);
  });

  it('a second loading records only what it added: the teacher’s changes in between become the state before', () => {
    let e = charger(initial());
    e['dnmade.data'] = JSON.stringify({ etab: { nom: 'Lycée Réel' }, referentiel: 'DN MADE' });
    e = charger(e); // puts the example's record back
    const { avant } = lireInstantane(e)!;
    expect(JSON.parse(avant['dnmade.data']!).etab.nom).toBe('Lycée Réel');
    expect(JSON.parse(avant['dnmade.promos']!)).toEqual(JSON.parse(initial()['dnmade.promos']!));
    expect(JSON.parse(avant['dnmade.fiches']!).map((f: { id: string }) => f.id)).toEqual(['t0']);
  });

  it('reads a damaged snapshot as absent', () => {
    for (const texte of ['{', '[]', '{"avant":{}}', '{"avant":[],"apres":{}}']) expect(lireInstantane({ 'zelmo.exemple': texte })).toBeNull();
    expect(lireInstantane({ 'zelmo.exemple': '{"avant":{"a":1,"dnmade.x":"y"},"apres":{}}' })).toEqual({ avant: { 'dnmade.x': 'y' }, apres: {} });
  });
});
