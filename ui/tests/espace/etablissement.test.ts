import { describe, expect, it } from 'vitest';
import { anneeScolaire, SEMS } from '../../espace/modele/calendrier';
import {
  anneeCode, anneeLabel, autoDipCode, classesDisp, dipCode, dipDuree, dipLabel, dnLabel, etatPromoAt, promoAnneeAt,
  promoDisp, promoLabel, promoNomAuto, promoShort, semestresPromoAt,
} from '../../espace/modele/etablissement';
import { migrateData } from '../../espace/modele/migrations';
import { promotionsMigrees } from '../../espace/modele/promotions';
import type { Diplome, Donnees, Promotion } from '../../espace/modele/types';

const dip = (nom: string, mention: string, code = '', duree?: number): Diplome => ({ id: 'd', nom, mention, code, duree });

describe('diploma codes and labels', () => {
  it.each([
    ['DN MADE', 'Objet', '', 'DNO'],
    ['DN MADE', 'Espace', '', 'DNE'],
    ['DN MADE', 'Espace', ' ESP ', 'ESP'],
    ['d.n. made', 'équipement', '', 'DNÉ'],
    ['BTS', '', '', 'BT'],
  ])('%s / %s / code %j gives %s', (nom, mention, code, attendu) => {
    expect(dipCode(dip(nom, mention, code))).toBe(attendu);
  });

  it('labels with or without a mention', () => {
    expect(dipLabel(dip('DN MADE', 'Objet'))).toBe('DN MADE mention Objet');
    expect(dipLabel(dip('Diplôme', ' '))).toBe('Diplôme');
    expect(autoDipCode(undefined)).toBe('');
  });

  it.each([[undefined, 3], [2, 2], ['4', 4], [0, 3], ['x', 3]])('duration %j reads %i', (duree, attendu) => {
    expect(dipDuree({ duree: duree as number })).toBe(attendu);
  });
});

describe('promotions and years', () => {
  it('names a promotion after its diploma code, start and end', () => {
    expect(promoNomAuto({ debut: 2025 }, dip('DN MADE', 'Objet'))).toBe('DNO-2025-2028');
    expect(promoNomAuto({ debut: 2025 }, dip('DN MADE', 'Objet', '', 2))).toBe('DNO-2025-2027');
    expect(promoNomAuto({ debut: 2025 }, dip('', ''))).toBe('DN-2025-2028');
  });

  it.each([
    ['2026-2027', 2024, 3],
    ['2025-2026', 2024, 2],
    ['2023-2024', 2024, 0],
    ['sans année', 2024, 1],
  ])('in %s a promotion started in %i is in year %i', (as, debut, annee) => {
    expect(promoAnneeAt({ debut }, as)).toBe(annee);
  });

  it('year identifiers follow the year levels, else the diploma code', () => {
    const d = {
      diplomes: [dip('DN MADE', 'Objet')],
      activeDiplome: 'd',
      niveaux: [{ annee: 1, code: ' ', label: '' }, { annee: 2, code: 'G2', label: '' }],
    } as unknown as Donnees;
    expect(anneeCode(1, d)).toBe('DNO1');
    expect(anneeCode(2, d)).toBe('G2');
    expect(anneeCode(3, d, dip('DN MADE', 'Espace', 'ESP'))).toBe('ESP3');
  });
});

describe('promotions by date: years of training, states and short names', () => {
  // DN MADE Objet (active, automatic code), DN MADE Espace (automatic, then ESP), a one-year diploma.
  const etablissement = (codeEspace = '', niveaux: unknown[] = []): Donnees =>
    migrateData({
      diplomes: [
        { id: 'dO', nom: 'DN MADE', mention: 'Objet', code: '' },
        { id: 'dE', nom: 'DN MADE', mention: 'Espace', code: codeEspace },
        { id: 'dC', nom: 'Classe prépa', mention: '', code: 'CP', duree: 1 },
      ],
      activeDiplome: 'dO',
      niveaux,
      nvv2: true,
    });
  const promo = (diplomeId: string, debut: number, noms: string[] = []): Promotion =>
    ({ id: `${diplomeId}${debut}`, diplomeId, debut, nom: '', eleves: '', liste: noms.map((nom, i) => ({ id: `s${i}`, nom })) });

  it.each([
    // date, diploma, start year → year of training, state, short name
    ['2026-08-31', 'dO', 2024, 2, 'en cours', 'DNO2'],
    ['2026-09-01', 'dO', 2024, 3, 'en cours', 'DNO3'],
    ['2026-09-01', 'dO', 2023, 4, 'terminée', ''],
    ['2026-08-31', 'dO', 2026, 0, 'à venir', ''],
    ['2026-09-01', 'dO', 2026, 1, 'en cours', 'DNO1'],
    ['2025-10-01', 'dE', 2025, 1, 'en cours', 'DNE1'],
    ['2026-09-01', 'dC', 2026, 1, 'en cours', 'CP1'],
    ['2027-09-01', 'dC', 2026, 2, 'terminée', ''],
  ])('on %s a promotion of %s started in %i is in year %i (%s) "%s"', (date, dipId, debut, annee, etat, court) => {
    const d = etablissement();
    const p = promo(dipId, debut);
    const as = anneeScolaire(date);
    expect(promoAnneeAt(p, as)).toBe(annee);
    expect(etatPromoAt(p, d.diplomes.find((x) => x.id === dipId), as).etat).toBe(etat);
    expect(promoShort(d, p, as)).toBe(court);
  });

  it.each([1, 2, 3, 4, 5])('a diploma of %i years: name, last current year, and semesters always within S1–S6', (duree) => {
    const d = etablissement();
    d.diplomes[0]!.duree = duree;
    const p = promotionsMigrees([promo('dO', 2025)], d)[0]!;
    expect(p.nom).toBe(`DNO-2025-${2025 + duree}`);
    for (let k = 0; k <= duree; k++) {
      const as = `${2025 + k}-${2026 + k}`;
      const etat = etatPromoAt(p, d.diplomes[0], as).etat;
      expect(etat).toBe(k < duree ? 'en cours' : 'terminée');
      const sems = semestresPromoAt(p, as);
      expect(sems).toHaveLength(2);
      expect(sems.every((s) => (SEMS as readonly string[]).includes(s))).toBe(true);
    }
    expect(semestresPromoAt(p, '2024-2025')).toEqual(['S1', 'S2']);
  });

  it('"Espace" gives DNE; with the code ESP its promotions and years follow ESP, unless the levels carry identifiers', () => {
    expect(dipCode(etablissement().diplomes[1])).toBe('DNE');
    const d = etablissement('ESP');
    const p = promotionsMigrees([promo('dE', 2025)], d)[0]!;
    expect(p.nom).toBe('ESP-2025-2028');
    expect(['2025-2026', '2026-2027', '2027-2028'].map((as) => promoShort(d, p, as))).toEqual(['ESP1', 'ESP2', 'ESP3']);
    // Made active, it reads the year levels; their identifiers then apply to it.
    const avecNiveaux = etablissement('ESP', [{ annee: 1, code: 'ESPACE-1', label: 'Initié' }]);
    avecNiveaux.activeDiplome = 'dE';
    expect(promoShort(avecNiveaux, p, '2025-2026')).toBe('ESPACE-1');
    expect(promoShort(avecNiveaux, p, '2026-2027')).toBe('ESP2');
    // A promotion of a mention that is not active keeps its diploma code.
    expect(promoShort(avecNiveaux, promo('dO', 2025), '2025-2026')).toBe('DNO1');
  });

  it('setting the duration to 2 renames DNO-2025-2028 to DNO-2025-2027, which has left in 2027-2028', () => {
    const d = etablissement();
    const [p] = promotionsMigrees([promo('dO', 2025)], d);
    expect(p!.nom).toBe('DNO-2025-2028');
    d.diplomes[0]!.duree = 2;
    promotionsMigrees([p!], d);
    expect(p!.nom).toBe('DNO-2025-2027');
    expect(etatPromoAt(p!, d.diplomes[0], '2026-2027').etat).toBe('en cours');
    expect(etatPromoAt(p!, d.diplomes[0], '2027-2028').etat).toBe('terminée');
  });

  it('displays promotion names, a sheet\'s promotions and the full label', () => {
    const d = etablissement();
    const promos = promotionsMigrees([promo('dO', 2024, ['Ana', 'Léo']), promo('dE', 2020)], d);
    const as = '2025-2026';
    expect(promoDisp(d, promos, 'DNO-2024-2027', as)).toBe('DNO2');
    expect(promoDisp(d, promos, 'DNE-2020-2023', as)).toBe('DNE-2020-2023');
    expect(promoDisp(d, promos, 'Inconnue', as)).toBe('Inconnue');
    expect(classesDisp(d, promos, { classes: ['DNO-2024-2027', 'Inconnue'], classe: '' }, as)).toBe('DNO2, Inconnue');
    expect(classesDisp(d, promos, { classes: [], classe: 'DNE-2020-2023, DNO-2024-2027' }, as)).toBe('DNE-2020-2023, DNO2');
    expect(promoLabel(d, promos[0]!, as)).toBe('DNO2 — DNO-2024-2027 · Année 2 · 2025-2026 (2)');
    // Not current that year: its state, never a year beyond (or before) the diploma's.
    expect(promoLabel(d, { ...promos[1]!, nom: '' }, as)).toBe('Sans nom · terminée · 2025-2026 (0)');
    expect(promoLabel(d, promos[0]!, '2023-2024')).toBe('DNO-2024-2027 · à venir · 2023-2024 (2)');
  });

  it.each([
    // module dn, semester → year label, semester label
    [false, 'S3', 'Année 2', ''],
    [true, 'S3', 'Année 2 — DNO2', 'DNO2 · Guidé'],
    [true, 'S5', 'Année 3 — N3', 'N3'],
  ])('with the module Niveaux DN MADE %s, %s reads "%s" and "%s"', (dn, sem, annee, semestre) => {
    const d = etablissement('', [{ annee: 2, code: '', label: 'Guidé' }, { annee: 3, code: 'N3', label: ' ' }]);
    const mod = { dn };
    const a = Number(annee.slice(6, 7));
    expect(anneeLabel(a, d, mod)).toBe(annee);
    expect(dnLabel(sem, d, mod)).toBe(semestre);
  });
});
