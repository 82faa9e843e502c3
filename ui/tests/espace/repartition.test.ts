import { describe, expect, it } from 'vitest';
import { buildData } from '../../espace/modele/construction';
import { addMention } from '../../espace/modele/referentiel';
import { migrateData } from '../../espace/modele/migrations';
import { REF_DEFAULT } from '../../espace/modele/referentiel-defaut';
import {
  affectDe, affecter, ajouterEnseignantEc, anneesOffertes, desaffecter, groupesUe, ligneResume, mesPromoIds, migrerAffect, parEnseignant,
  promoEcs, promosDeLAnnee, promoVisible, resumeAffectation, teachesPromo, retirerEnseignantEc,
} from '../../espace/modele/repartition';
import type { Donnees, Promotion } from '../../espace/modele/types';
import { espace, lire } from './outils';

/** The default framework (DN MADE Objet, d0) with a second mention "Espace" copied from it, and three teachers. */
function etablissement(): Donnees {
  const d = migrateData(buildData(REF_DEFAULT, []));
  const espace = addMention(d, 'd0', 'DN MADE');
  d.refs.dE = d.refs[espace.id]!;
  delete d.refs[espace.id];
  Object.assign(espace, { id: 'dE', mention: 'Espace' });
  d.enseignants = [{ id: 'tA', nom: 'Ana' }, { id: 'tB', nom: 'Bruno' }, { id: 'tC', nom: 'Chloé' }];
  return d;
}
const promo = (id: string, diplomeId: string, debut: number): Promotion =>
  ({ id, diplomeId, debut, nom: id, liste: [], eleves: '' });

describe('the ECs of a promotion in a school year', () => {
  const d = etablissement();

  it.each([
    // start year, school year → count, first codes, last code
    [2025, '2025-2026', 11, ['EC 1.1', 'EC 1.2', 'EC 2.1'], 'EC 4'],
    [2024, '2025-2026', 13, ['EC 9.1', 'EC 9.2', 'EC 10.1'], 'NE'],
    [2023, '2025-2026', 13, ['EC 17.1', 'EC 17.2', 'EC 18.1'], 'EC 20.2'],
    [2026, '2025-2026', 0, [], undefined],
  ])('started in %i, in %s: %i ECs with the codes of that year, in code order', (debut, as, n, premiers, dernier) => {
    const ecs = promoEcs(d, promo('p', 'd0', debut), as);
    expect(ecs).toHaveLength(n);
    expect(ecs.slice(0, 3).map((e) => e.code)).toEqual(premiers);
    expect(ecs.at(-1)?.code).toBe(dernier);
  });

  it('a year beyond the third reads the third year of the framework', () => {
    const quatre = etablissement();
    quatre.diplomes[0]!.duree = 4;
    expect(promoEcs(quatre, promo('p', 'd0', 2022), '2025-2026').map((e) => e.code))
      .toEqual(promoEcs(quatre, promo('p', 'd0', 2023), '2025-2026').map((e) => e.code));
  });

  it('gives the name, the colour (else its UE\'s, else grey) and the UE of each EC', () => {
    const x = etablissement();
    const [premier] = promoEcs(x, promo('p', 'd0', 2025), '2025-2026');
    expect(premier).toMatchObject({ code: 'EC 1.1', nom: 'Humanités', couleur: '#91CC78', ue: 'UE HUMANITES et CULTURE' });
    const ec = x.dico.ecs.find((e) => e.id === premier!.id)!;
    ec.couleur = '';
    x.dico.ues.find((u) => u.id === premier!.ueId)!.couleur = '#123456';
    ec.nom = ' ';
    expect(promoEcs(x, promo('p', 'd0', 2025), '2025-2026')[0]).toMatchObject({ nom: 'EC 1.1', couleur: '#123456' });
    x.dico.ues.find((u) => u.id === premier!.ueId)!.couleur = '';
    expect(promoEcs(x, promo('p', 'd0', 2025), '2025-2026')[0]!.couleur).toBe('#9aa2ae');
  });

  it('reads the framework of the promotion\'s own mention, not the active one', () => {
    const x = etablissement();
    x.refs.dE!.ecs = x.refs.dE!.ecs.slice(0, 2);
    expect(promoEcs(x, promo('p', 'dE', 2025), '2025-2026').map((e) => e.code)).toEqual(['EC 1.1', 'EC 1.2']);
    expect(promoEcs(x, promo('p', 'd0', 2025), '2025-2026')).toHaveLength(11);
  });

  it('groups them by UE name, cleaned of hyphens between capitals, "Sans UE" last when empty', () => {
    const groupes = groupesUe([
      { id: '1', code: 'EC 1', nom: 'a', couleur: '', ue: 'UE PROFESSIONNALISA-TION', ueId: 'u' },
      { id: '2', code: 'EC 2', nom: 'b', couleur: '', ue: '', ueId: '' },
      { id: '3', code: 'EC 3', nom: 'c', couleur: '', ue: 'UE PROFESSIONNALISATION', ueId: 'u' },
    ]);
    expect(groupes.map((g) => [g.ue, g.ecs.map((e) => e.id)])).toEqual([['UE PROFESSIONNALISATION', ['1', '3']], ['Sans UE', ['2']]]);
  });
});

describe('assigning teachers', () => {
  it('creates the entry on the first addition, ignores a duplicate, drops emptied entries', () => {
    const d = etablissement();
    expect(affectDe(d, '2025-2026', 'p')).toEqual({});
    expect(d.affectH).toBeUndefined();
    expect(affecter(d, '2025-2026', 'p', 'e0', 'tA')).toBe(true);
    expect(affecter(d, '2025-2026', 'p', 'e0', 'tA')).toBe(false);
    affecter(d, '2025-2026', 'p', 'e0', 'tB');
    expect(affectDe(d, '2025-2026', 'p')).toEqual({ e0: ['tA', 'tB'] });
    expect(desaffecter(d, '2025-2026', 'p', 'e0', 'tC')).toBe(false);
    desaffecter(d, '2025-2026', 'p', 'e0', 'tA');
    desaffecter(d, '2025-2026', 'p', 'e0', 'tB');
    expect(d.affectH).toEqual({});
  });

  it('an older undated assignment moves into the current school year, replacing the same promotions\' entries', () => {
    const d = etablissement();
    d.affect = { p1: { e0: ['tA'] }, p2: { e1: ['tB'] } };
    d.affectH = { '2025-2026': { p1: { e5: ['tC'] }, p3: { e2: ['tC'] } }, '2024-2025': { p1: { e9: ['tA'] } } };
    expect(migrerAffect(d, '2025-2026')).toBe(true);
    expect('affect' in d).toBe(false);
    expect(d.affectH).toEqual({
      '2025-2026': { p1: { e0: ['tA'] }, p2: { e1: ['tB'] }, p3: { e2: ['tC'] } },
      '2024-2025': { p1: { e9: ['tA'] } },
    });
    expect(migrerAffect(d, '2025-2026')).toBe(false);
  });

  it('a first read finds the undated assignment under the school year of today', () => {
    const d = etablissement();
    d.affect = { p1: { e0: ['tA'] } };
    const [as] = anneesOffertes().slice(-1);
    expect(affectDe(d, as!, 'p1')).toEqual({ e0: ['tA'] });
    expect(d.affect).toBeUndefined();
  });

  it('summarises a promotion\'s year: semesters, ECs, those without a known teacher, and who teaches what', () => {
    const d = etablissement();
    const p = promo('p', 'd0', 2024);
    const as = '2025-2026';
    const [a, b, c] = promoEcs(d, p, as);
    affecter(d, as, 'p', a!.id, 'tB');
    affecter(d, as, 'p', b!.id, 'tA');
    affecter(d, as, 'p', b!.id, 'tB');
    // A deleted teacher stays in the list as an unknown id: not shown, not counted.
    affecter(d, as, 'p', c!.id, 'tSupprime');
    const r = resumeAffectation(d, p, as);
    expect(r).toEqual({ annee: 2, semestres: ['S3', 'S4'], ecs: 13, sansEnseignant: 11 });
    expect(ligneResume(r, as)).toBe('Année 2 en 2025-2026 · S3 et S4 · 13 EC');
    expect(parEnseignant(d, p, as).map((x) => [x.enseignant.nom, x.ecs.map((e) => e.code)]))
      .toEqual([['Ana', ['EC 9.2']], ['Bruno', ['EC 9.1', 'EC 9.2']]]);
  });
});

describe('assigning teachers from the pane', () => {
  it.each<[string, (E: ReturnType<typeof espace>['E']) => boolean, boolean, Record<string, string[]> | undefined]>([
    ['a teacher joins an EC', (E) => ajouterEnseignantEc(E, '2025-2026', 'p', 'e0', 'tB'), true, { e0: ['tA', 'tB'] }],
    ['a teacher already there', (E) => ajouterEnseignantEc(E, '2025-2026', 'p', 'e0', 'tA'), false, undefined],
    ['a teacher leaves an EC', (E) => retirerEnseignantEc(E, '2025-2026', 'p', 'e0', 'tA'), true, undefined],
    ['a teacher who was not there', (E) => retirerEnseignantEc(E, '2025-2026', 'p', 'e0', 'tC'), false, undefined],
  ])('%s: stored only when the assignment changed', (_, agir, change, stocke) => {
    const { E, m } = espace();
    affecter(E.DATA, '2025-2026', 'p', 'e0', 'tA');
    const avant = m.ecritures.length;
    expect(agir(E)).toBe(change);
    expect(m.ecritures.slice(avant).map((e) => e.cle)).toEqual(change ? ['dnmade.data'] : []);
    if (change) expect(lire(m, 'dnmade.data').affectH['2025-2026']?.p).toEqual(stocke);
  });
});

describe('what the user sees', () => {
  // The user (tA) is assigned only to the promotion of 2024, in an earlier school year.
  const d = etablissement();
  const promos = [promo('p2024', 'd0', 2024), promo('p2025', 'd0', 2025), promo('pE', 'dE', 2025)];
  affecter(d, '2024-2025', 'p2024', 'e0', 'tA');
  affecter(d, '2025-2026', 'p2025', 'e0', 'tB');

  it.each([
    // moi → visible promotions
    ['tA', ['p2024']],
    ['tB', ['p2025']],
    ['tC', ['p2024', 'p2025', 'pE']],
    [undefined, ['p2024', 'p2025', 'pE']],
  ])('with "C\'est moi" %s: %j', (moi, visibles) => {
    const x: Donnees = { ...d, moi };
    expect(promos.filter((p) => promoVisible(x, promos, p)).map((p) => p.id)).toEqual(visibles);
    expect(mesPromoIds(x, promos) === null).toBe(visibles.length === promos.length);
  });

  it('a teacher teaches a promotion in any school year', () => {
    expect(teachesPromo(d, 'tA', 'p2024')).toBe(true);
    expect(teachesPromo(d, 'tA', 'p2025')).toBe(false);
    expect(teachesPromo(d, '', 'p2024')).toBe(false);
  });
});

describe('school years and promotions offered', () => {
  it.each([
    ['2026-08-31', ['2021-2022', '2022-2023', '2023-2024', '2024-2025', '2025-2026']],
    ['2026-09-01', ['2022-2023', '2023-2024', '2024-2025', '2025-2026', '2026-2027']],
  ])('on %s: %j', (jour, annees) => expect(anneesOffertes(jour)).toEqual(annees));

  it('lists the promotions current in a school year by diploma order, then year of training', () => {
    const d = etablissement();
    const promos = [promo('E1', 'dE', 2025), promo('O1', 'd0', 2025), promo('O3', 'd0', 2023), promo('O2', 'd0', 2024),
      promo('fini', 'd0', 2022), promo('futur', 'd0', 2026), promo('orphelin', 'inconnu', 2025)];
    expect(promosDeLAnnee(d, promos, '2025-2026').map((p) => p.id)).toEqual(['O1', 'O2', 'O3', 'E1', 'orphelin']);
  });
});
