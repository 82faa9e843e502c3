import { describe, expect, it } from 'vitest';
import {
  anneeEntree, dateFrancaise, elevesOrphelins, promotionsARappeler, promotionsEchues, recenserPromotions, traiterPromotions,
} from '../../droits/conservation';
import type { Entrees } from '../../socle/magasin';

const donnees = (durees: Record<string, unknown>) =>
  JSON.stringify({ diplomes: Object.entries(durees).map(([id, duree]) => ({ id, nom: 'DN MADE', duree })) });

const promo = (id: string, debut: unknown, noms: string[], diplomeId = 'd3') => ({
  id, nom: `P-${id}`, debut, diplomeId, liste: noms.map((nom, i) => ({ id: `s-${id}-${i}`, nom })), eleves: noms.join('\n'),
});

describe('exit and end of retention', () => {
  // Entered in 2020 on a diploma of k years: leaves on 1 July 2020 + k, kept until 1 July one year later.
  const cas = [1, 2, 3, 4, 5].flatMap((k) => [
    { k, aujourdhui: `${2021 + k}-06-30`, echue: false },
    { k, aujourdhui: `${2021 + k}-07-01`, echue: true },
    { k, aujourdhui: `${2020 + k}-07-01`, echue: false },
  ]);
  it.each(cas)('duration $k, on $aujourdhui: expired $echue', ({ k, aujourdhui, echue }) => {
    const e = { 'dnmade.data': donnees({ [`d${k}`]: k }), 'dnmade.promos': JSON.stringify([promo('a', 2020, ['Ana'], `d${k}`)]) };
    const [r] = recenserPromotions(e, aujourdhui);
    expect(r).toMatchObject({ id: 'a', nom: 'P-a', eleves: 1, sortie: `${2020 + k}-07-01`, echeance: `${2021 + k}-07-01`, echue });
  });

  it('a promotion of 2022 in three years is treated from 1 July 2026, not on 30 June', () => {
    const e = { 'dnmade.data': donnees({ d3: 3 }), 'dnmade.promos': JSON.stringify([promo('a', '2022', ['Ana'])]) };
    expect(promotionsEchues(e, '2026-06-30')).toEqual([]);
    expect(promotionsEchues(e, '2026-07-01').map((r) => r.id)).toEqual(['a']);
    expect(dateFrancaise(recenserPromotions(e, '2026-06-30')[0]!.echeance)).toBe('01/07/2026');
  });

  it.each([
    [{ d3: 0 }, 'd3', 3],
    [{ d3: '4' }, 'd3', 3],
    [{ d3: 2 }, 'inconnu', 3],
    [{ d3: 2 }, 'd3', 2],
  ])('duration read from %j for diploma %s: %i years', (durees, diplomeId, ans) => {
    const e = { 'dnmade.data': donnees(durees), 'dnmade.promos': JSON.stringify([promo('a', 2020, ['Ana'], diplomeId)]) };
    expect(recenserPromotions(e, '2020-01-01')[0]!.sortie).toBe(`${2020 + ans}-07-01`);
  });

  it.each([[null], [undefined], [''], ['abc'], [2020.5], [true]])('entry year %j is unknown: listed, never expired', (debut) => {
    expect(anneeEntree(debut)).toBeNull();
    const e = { 'dnmade.promos': JSON.stringify([promo('a', debut, ['Ana'])]) };
    expect(recenserPromotions(e, '2099-01-01')).toEqual([
      { id: 'a', nom: 'P-a', eleves: 1, sortie: '', echeance: '', redoublants: [], echue: false },
    ]);
    expect(promotionsARappeler(e, '2099-01-01')).toEqual([]);
  });

  it('counts identifiable students only, and leaves out promotions without any', () => {
    const e = {
      'dnmade.promos': JSON.stringify([
        { id: 'a', debut: 2020, liste: [{ id: 's1', nom: 'Élève anonyme 1' }, { id: 's2', nom: 'Ana' }, { id: '', nom: 'x' }, 'y', { id: 's3' }] },
        { id: 'b', debut: 2020, liste: [{ id: 's4', nom: 'Élève anonyme 2' }] },
        { id: '', debut: 2020, liste: [{ id: 's5', nom: 'Bo' }] },
        'pas un objet',
      ]),
    };
    expect(recenserPromotions(e, '2026-01-01').map((r) => [r.id, r.nom, r.eleves])).toEqual([['a', '', 2]]);
  });

  it('offers probable repeaters, and gives no reminder when every identifiable student is one', () => {
    const e = {
      'dnmade.data': donnees({ d3: 3 }),
      'dnmade.promos': JSON.stringify([
        promo('a', 2020, ['Ana Roy', 'Léo Bon']),
        promo('b', 2021, ['ana  ROY', 'Noé Cruz']),
        promo('c', 2022, ['Léo Bon', 'Ana Roy']),
        promo('z', 2019, ['Léo Bon']),
      ]),
    };
    const [a] = recenserPromotions(e, '2025-06-01');
    expect(a!.redoublants).toEqual([
      { id: 's-a-0', nom: 'Ana Roy', autrePromotion: 'P-b' },
      { id: 's-a-1', nom: 'Léo Bon', autrePromotion: 'P-c' },
    ]);
    expect(promotionsEchues(e, '2025-06-01').map((r) => r.id)).toEqual(['a', 'z']);
    expect(promotionsARappeler(e, '2025-06-01')).toEqual([]);
    expect(promotionsARappeler(e, '2025-07-01').map((r) => r.id)).toEqual(['b']);
  });
});

describe('orphan results', () => {
  it('finds promotion ids left in results, choices or the draft, and nothing else', () => {
    const e = {
      'dnmade.promos': JSON.stringify([promo('a', 2020, ['Ana'])]),
      'dnmade.fiches': JSON.stringify([{ res: { 's-a-0': {}, 's-old': {}, libre0: {} }, eleveIds: ['s-b', 'x'] }, 3]),
      'dnmade.draft': JSON.stringify({ eleveId: 's-c', res: { 's-old': {} } }),
    };
    expect(elevesOrphelins(e)).toEqual(['s-b', 's-c', 's-old']);
  });
});

describe('treating promotions', () => {
  function espace(): Entrees {
    const a = {
      ...promo('a', 2020, ['Élève anonyme 3', 'Ana Roy', 'Léo Bon', 'Mia Lin']),
      liste: [{ id: 's-a-x', nom: 'Élève anonyme 3' }, { id: 's-a-0', nom: 'Ana Roy' }, { id: 's-a-1', nom: 'Léo Bon' }, { id: 's-a-2', nom: 'Mia Lin' }, 'z'],
    };
    const b = promo('b', 2021, ['Léo Bon', 'Noé Cruz']);
    const resultat = (k: number) => ({ n: { 'one:C1': k }, p: { 'one:C1': 20 * k }, obs: { 'one:C1': 'Net.' }, appr: 'Bien.', rendu: '2025-05-02', rest: '2025-06-01' });
    const fiches = [
      { id: 'f1', promoId: 'a', classes: ['P-a'], eleves: 'Vieux Nom', res: { 's-a-0': resultat(1), 's-a-1': resultat(2), libre0: resultat(3), 's-old': resultat(0) }, eleveIds: ['s-a-0', 'libre0'], consignes: 'Texte' },
      { id: 'f2', classes: ['P-b'], eleves: 'Libre Un', res: { 's-b-1': resultat(2), libre0: resultat(1) } },
      { id: 'f3', classes: ['Autre', 'P-a'], eleves: '', res: { 's-a-2': resultat(3) } },
    ];
    const exemple = { avant: {}, apres: { 'dnmade.promos': JSON.stringify([a]), 'dnmade.fiches': JSON.stringify(fiches.slice(0, 1)) } };
    return {
      'dnmade.promos': JSON.stringify([a, b]),
      'dnmade.fiches': JSON.stringify(fiches),
      'dnmade.draft': JSON.stringify({ ...fiches[0], id: 'f1' }),
      'zelmo.exemple': JSON.stringify(exemple),
    };
  }

  it('anonymises: numbering goes on after the greatest, levels, percentages and dates stay, observations and appreciations go', () => {
    const { entrees, eleves } = traiterPromotions(espace(), { promotions: ['a'], gardes: ['s-a-1'], orphelins: true, traitement: 'anonymiser' });
    expect(eleves).toBe(4); // s-a-x, s-a-0, s-a-2 and the orphan s-old
    const [a, b] = JSON.parse(entrees['dnmade.promos']!);
    expect(a.liste).toEqual([
      { id: 's-a-x', nom: 'Élève anonyme 3' }, { id: 's-a-0', nom: 'Élève anonyme 4' }, { id: 's-a-1', nom: 'Léo Bon' }, { id: 's-a-2', nom: 'Élève anonyme 5' }, 'z',
    ]);
    expect(a.eleves).toBe('Élève anonyme 3\nÉlève anonyme 4\nLéo Bon\nÉlève anonyme 5');
    expect(b).toEqual(JSON.parse(espace()['dnmade.promos']!)[1]);
    const [f1, f2, f3] = JSON.parse(entrees['dnmade.fiches']!);
    const garde = { n: { 'one:C1': 1 }, p: { 'one:C1': 20 }, rendu: '2025-05-02', rest: '2025-06-01' };
    expect(f1.res['s-a-0']).toEqual(garde);
    expect(f1.res['s-old']).toEqual({ n: { 'one:C1': 0 }, p: { 'one:C1': 0 }, rendu: '2025-05-02', rest: '2025-06-01' });
    expect(f1.res['s-a-1'].appr).toBe('Bien.'); // kept as a probable repeater
    // A sheet of the promotion loses its hand-typed list and what was kept under it.
    expect(f1.eleves).toBe('');
    expect(f1.res).not.toHaveProperty('libre0');
    expect(f1.eleveIds).toEqual(['s-a-0']);
    expect(f1.consignes).toBe('Texte');
    expect(f2).toEqual(JSON.parse(espace()['dnmade.fiches']!)[1]);
    expect(f3.res['s-a-2']).not.toHaveProperty('appr');
    expect(JSON.parse(entrees['dnmade.draft']!).res['s-a-0']).toEqual(garde);
    const ex = JSON.parse(entrees['zelmo.exemple']!);
    expect(JSON.parse(ex.apres['dnmade.promos'])[0].liste[1]).toEqual({ id: 's-a-0', nom: 'Élève anonyme 4' });
    expect(JSON.stringify(ex)).not.toContain('Ana Roy');

    // Anonymising again goes on from the greatest number.
    const e2 = { ...entrees, 'dnmade.promos': entrees['dnmade.promos']!.replace('Léo Bon', 'Léo Bon') };
    const again = traiterPromotions(e2, { promotions: ['a'], gardes: [], orphelins: false, traitement: 'anonymiser' });
    expect(JSON.parse(again.entrees['dnmade.promos']!)[0].liste[2]).toEqual({ id: 's-a-1', nom: 'Élève anonyme 6' });
  });

  it('erases: students leave lists, results and choices everywhere; records and sheets stay', () => {
    const avant = espace();
    const { entrees, eleves } = traiterPromotions(avant, { promotions: ['a'], gardes: ['s-a-1'], orphelins: false, traitement: 'effacer' });
    expect(eleves).toBe(3);
    const [a] = JSON.parse(entrees['dnmade.promos']!);
    expect(a).toMatchObject({ id: 'a', nom: 'P-a', debut: 2020, liste: [{ id: 's-a-1', nom: 'Léo Bon' }], eleves: 'Léo Bon' });
    const [f1, f2, f3] = JSON.parse(entrees['dnmade.fiches']!);
    expect(Object.keys(f1.res)).toEqual(['s-a-1', 's-old']);
    expect(f1.eleves).toBe('');
    expect(f1.eleveIds).toEqual([]);
    expect(f2.eleves).toBe('Libre Un');
    expect(f3.res).toEqual({});
    const texte = JSON.stringify(entrees);
    for (const nom of ['Ana Roy', 'Mia Lin', 'Vieux Nom', 's-a-0', 's-a-2', 's-a-x']) expect(texte).not.toContain(nom);
  });

  it('changes nothing without a promotion nor an orphan to treat', () => {
    const avant = espace();
    expect(traiterPromotions(avant, { promotions: ['inconnue'], gardes: [], orphelins: false, traitement: 'effacer' })).toEqual({ entrees: avant, eleves: 0 });
  });

  it('erases the orphan results alone when asked', () => {
    const { entrees, eleves } = traiterPromotions(espace(), { promotions: [], gardes: [], orphelins: true, traitement: 'effacer' });
    expect(eleves).toBe(1);
    expect(JSON.parse(entrees['dnmade.fiches']!)[0].res).not.toHaveProperty('s-old');
    expect(JSON.parse(entrees['dnmade.fiches']!)[0].eleves).toBe('Vieux Nom');
  });
});
