// The dates and semester of a sheet, and who its students are.
import { afterEach, describe, expect, it } from 'vitest';
import { anneeScolaire } from '../../espace/modele/calendrier';
import { aideEleves, nettoyerEleveIds, promoElevesOf, promosNommees, studentsOf, toggleEleve } from '../../espace/modele/eleves-fiche';
import { toggleClasse } from '../../espace/modele/etape-evaluation';
import {
  anneeFiche, applySemDate, choisirSemestre, dateFiche, rangSemestre, RENDU_AVANT, DATE_INVALIDE, semSuggere,
  setDatePrevue, suivreLaDate,
} from '../../espace/modele/semestre-fiche';
import type { Fiche, Promotion } from '../../espace/modele/types';
import { atelier } from './atelier';

const fuseau = process.env.TZ;
afterEach(() => {
  if (fuseau === undefined) delete process.env.TZ;
  else process.env.TZ = fuseau;
});

describe('dates typed as yyyy-mm-dd are read from their digits', () => {
  it.each(['America/Martinique', 'Pacific/Tahiti', 'Pacific/Auckland', 'UTC'])(
    'in %s, 1 September starts the school year and the first semester, 31 January ends it',
    (tz) => {
      process.env.TZ = tz;
      expect([anneeScolaire('2025-09-01'), rangSemestre('2025-09-01')]).toEqual(['2025-2026', 1]);
      expect([anneeScolaire('2026-01-31'), rangSemestre('2026-01-31')]).toEqual(['2025-2026', 1]);
      expect([anneeScolaire('2026-02-01'), rangSemestre('2026-02-01')]).toEqual(['2025-2026', 2]);
      expect([anneeScolaire('2025-08-31'), rangSemestre('2025-08-31')]).toEqual(['2024-2025', 2]);
    },
  );

  it.each([
    ['the given date first', { distribPrev: '2025-11-03', date: '2025-10-01' }, '2026-03-02', '2026-03-02'],
    ['the planned hand-out', { distribPrev: '2025-11-03', date: '2025-10-01' }, undefined, '2025-11-03'],
    ['the creation date', { date: '2025-10-01' }, undefined, '2025-10-01'],
    ['today without date', { date: '' }, undefined, '2026-05-20'],
    ['today for a date that does not exist', { distribPrev: '2025-02-30', date: '2025-10-01' }, undefined, '2026-05-20'],
  ])('reference date: %s', (_cas, f, donnee, attendu) => {
    expect(dateFiche(f as Fiche, donnee, '2026-05-20')).toBe(attendu);
  });
});

describe('the year of training and the suggested semester', () => {
  it.each<[string, Partial<Fiche>, number]>([
    ['a promotion by id, year 2 in 2025-2026', { promoId: 'pO2', classes: ['DNO-2024-2027'] }, 2],
    ['a promotion by id, in the school year of its hand-out date', { promoId: 'pO2', distribPrev: '2026-09-15' }, 3],
    ['a promotion by id that has left: clamped to the duration', { promoId: 'pOfin' }, 3],
    ['a promotion by id still to come: clamped to 1', { promoId: 'pO1', date: '2024-10-01' }, 1],
    ['names of promotions of one year', { classes: ['DNO-2024-2027', 'DNE-2024-2027'] }, 2],
    ['names of promotions of two years', { classes: ['DNO-2024-2027', 'DNO-2025-2028'] }, 0],
    ['a promotion that has left gives nothing', { classes: ['DNO-2021-2024'] }, 0],
    ['a name without promotion ending in a digit after a hyphen', { classes: ['Objet-3'] }, 3],
    ['a digit standing alone in a name', { classes: ['DNMADE 2 Objet'] }, 2],
    ['digits of a number do not count', { classes: ['Promo 2023'] }, 0],
    ['a known and an unknown name agreeing', { classes: ['DNO-2024-2027', 'groupe 2'] }, 2],
    ['no promotion', { classes: [] }, 0],
  ])('%s', (_cas, champs, annee) => {
    const { E } = atelier({ brouillon: champs });
    expect(anneeFiche(E, E.F)).toBe(annee);
  });

  it.each([
    ['year 2 in October', 'pO2', '2025-10-14', 'S3'],
    ['year 2 in January', 'pO2', '2026-01-31', 'S3'],
    ['year 2 in March', 'pO2', '2026-03-02', 'S4'],
    ['year 1 in September', 'pO1', '2025-09-01', 'S1'],
    ['year 4 of five: the last semesters that exist', 'p54', '2025-10-14', 'S5'],
    ['year 4 of five in spring', 'p54', '2026-04-14', 'S6'],
  ])('%s → %s', (_cas, promoId, date, sem) => {
    const { E } = atelier({ brouillon: { promoId, date } });
    expect(semSuggere(E, E.F)).toBe(sem);
  });

  it('suggests nothing when the year of training is unknown', () => {
    const { E } = atelier();
    expect(semSuggere(E, E.F)).toBeUndefined();
    expect(applySemDate(E, E.F, E.REF)).toBe(false);
    expect(E.F.semestre).toBe('S1');
  });
});

describe('the semester follows the date until chosen by hand', () => {
  it('October, year 2 → S3; S4 by hand survives a March hand-out; "suivre la date" then keeps S4', () => {
    const { E } = atelier();
    toggleClasse(E, 'DNO-2024-2027');
    expect([E.F.promoId, E.F.semestre]).toEqual(['pO2', 'S3']);
    choisirSemestre(E.F, 'S4', E.REF);
    expect([E.F.semestre, E.F.semManuel]).toEqual(['S4', true]);
    expect(setDatePrevue(E, E.F, 'distribPrev', '2026-03-09', E.REF)).toBeNull();
    expect(E.F.semestre).toBe('S4');
    suivreLaDate(E, E.F, E.REF);
    expect([E.F.semestre, E.F.semManuel]).toEqual(['S4', undefined]);
  });

  it('S3 by hand stays through a March hand-out, and "suivre la date" moves it to S4', () => {
    const { E } = atelier({ brouillon: { promoId: 'pO2', classes: ['DNO-2024-2027'], classe: 'DNO-2024-2027', semestre: 'S3' } });
    choisirSemestre(E.F, 'S3', E.REF);
    setDatePrevue(E, E.F, 'distribPrev', '2026-03-09', E.REF);
    expect(E.F.semestre).toBe('S3');
    suivreLaDate(E, E.F, E.REF);
    expect(E.F.semestre).toBe('S4');
  });

  it('without a hand choice, the hand-out date moves the semester', () => {
    const { E } = atelier({ brouillon: { promoId: 'pO2', classes: ['DNO-2024-2027'], semestre: 'S3' } });
    setDatePrevue(E, E.F, 'distribPrev', '2026-02-02', E.REF);
    expect(E.F.semestre).toBe('S4');
  });

  it('a semester chosen by hand in another year gives way when a promotion is chosen', () => {
    const { E } = atelier();
    choisirSemestre(E.F, 'S5', E.REF);
    toggleClasse(E, 'DNO-2024-2027');
    expect(E.F.semestre).toBe('S3');
  });

  it('a promotion of year 4 in a five-year diploma never leaves the sheet without a semester', () => {
    const { E } = atelier({ brouillon: { semestre: 'S2' } });
    E.DATA.activeDiplome = 'd5';
    toggleClasse(E, 'DSA-2022-2027');
    expect(E.F.semestre).toBe('S5');
    expect(choisirSemestre(E.F, 'S7', E.REF)).toBe(false);
    expect(E.F.semestre).toBe('S5');
  });

  it.each([
    ['a date that does not exist', 'distribPrev', '2026-02-30', DATE_INVALIDE],
    ['a deadline before the hand-out', 'renduPrev', '2025-11-02', RENDU_AVANT],
    ['a hand-out after the deadline', 'distribPrev', '2025-12-01', RENDU_AVANT],
  ] as const)('refuses %s and keeps the dates', (_cas, champ, valeur, message) => {
    const { E } = atelier({ brouillon: { distribPrev: '2025-11-03', renduPrev: '2025-11-20' } });
    expect(setDatePrevue(E, E.F, champ, valeur, E.REF)).toBe(message);
    expect([E.F.distribPrev, E.F.renduPrev]).toEqual(['2025-11-03', '2025-11-20']);
  });

  it('an emptied planned date is removed', () => {
    const { E } = atelier({ brouillon: { distribPrev: '2025-11-03' } });
    expect(setDatePrevue(E, E.F, 'distribPrev', '', E.REF)).toBeNull();
    expect(E.F).not.toHaveProperty('distribPrev');
  });
});

describe('the students of a sheet', () => {
  const ids = (l: { id: string }[]) => l.map((e) => e.id);

  it.each<[string, Partial<Fiche>, string[]]>([
    ['the students of its promotions, each once by id, in order', { classes: ['DNO-2024-2027', 'DNE-2024-2027'] }, ['s1', 's2', 's3', 's5']],
    ['the promotion of promoId when no name is given', { classes: [], promoId: 'pO1' }, ['s4']],
    ['the free list when no promotion exists', { classes: ['Ancienne promo'], eleves: ' Léa \n\n Tom ' }, ['libre0', 'libre1']],
    ['the chosen ones', { classes: ['DNO-2024-2027'], eleveIds: ['s3', 's1'] }, ['s1', 's3']],
    ['all of them when the chosen ones have all left', { classes: ['DNO-2024-2027'], eleveIds: ['s9'] }, ['s1', 's2', 's3']],
    ['those of its own promotion renamed since', { classes: ['DNO-2023-2026'], promoId: 'pO2' }, ['s1', 's2', 's3']],
  ])('%s', (_cas, champs, attendu) => {
    const { E } = atelier({ brouillon: champs });
    expect(ids(studentsOf(E, E.F))).toEqual(attendu);
  });

  // Promotion names are not unique: p1 and p2 share one.
  const PROMOS = [
    { id: 'p1', nom: 'DNO-2024-2027' }, { id: 'p2', nom: 'DNO-2024-2027' }, { id: 'p3', nom: 'DNE-2025-2028' },
  ] as Promotion[];
  it.each<[string, Partial<Fiche>, string[]]>([
    ['by name, the first promotion of that name', { classes: ['DNO-2024-2027'], promoId: '' }, ['p1']],
    ['its own promotion for the name it carries, not another of that name', { classes: ['DNO-2024-2027'], promoId: 'p2' }, ['p2']],
    ['its own promotion renamed since, for its first name', { classes: ['DNO-2023-2026'], promoId: 'p2' }, ['p2']],
    ['its own promotion, then the others by name', { classes: ['DNE-2025-2028', 'DNO-2024-2027'], promoId: 'p2' }, ['p3', 'p2']],
    ['nothing for the name of its removed promotion', { classes: ['DNO-2024-2027'], promoId: 'p9' }, []],
    ['its own promotion when it names none', { classes: [], promoId: 'p3' }, ['p3']],
    ['the older text classe, split on commas', { classes: [], classe: 'DNE-2025-2028, DNO-2024-2027', promoId: '' }, ['p3', 'p1']],
  ])('the promotions a sheet names: %s', (_cas, champs, attendu) => {
    expect(ids(promosNommees(PROMOS, champs as Fiche))).toEqual(attendu);
  });

  it('names each student with his promotion, and keeps free-list names trimmed', () => {
    const { E } = atelier({ brouillon: { classes: ['DNE-2024-2027', 'DNO-2024-2027'] } });
    expect(promoElevesOf(E, E.F).map(({ eleve, promo }) => `${eleve.nom} · ${promo.id}`)).toEqual([
      'Emma Roussel · pE2', 'Ana Lopez · pE2', 'Bruno Petit · pO2', 'Chloé Martin · pO2',
    ]);
    const libre = atelier({ brouillon: { classes: [], eleves: ' Léa \n Tom' } }).E;
    expect(studentsOf(libre, libre.F).map((e) => e.nom)).toEqual(['Léa', 'Tom']);
  });

  it.each<[string, Partial<Fiche>, string]>([
    ['no promotion', { classes: [] }, "Choisis d'abord une promotion."],
    ['the whole promotion', { classes: ['DNO-2024-2027'] }, 'Toute la promotion — 3 élèves.'],
    ['one student', { classes: ['DNO-2024-2027'], eleveIds: ['s2'] }, "1 élève sur 3 : seuls lui est noté à l'étape 4 et exporté."],
    ['two students', { classes: ['DNO-2024-2027'], eleveIds: ['s2', 's3'] }, "2 élèves sur 3 : seuls eux sont notés à l'étape 4 et exportés."],
  ])('hint: %s', (_cas, champs, aide) => {
    const { E } = atelier({ brouillon: champs });
    expect(aideEleves(E, E.F)).toBe(aide);
  });

  it('drops the chosen students who are no longer among the promotions', () => {
    const { E } = atelier({ brouillon: { classes: ['DNO-2024-2027'] } });
    toggleEleve(E.F, 's2');
    toggleEleve(E.F, 's9');
    expect(nettoyerEleveIds(E, E.F)).toBe(true);
    expect(E.F.eleveIds).toEqual(['s2']);
    toggleEleve(E.F, 's2');
    expect(E.F.eleveIds).toEqual([]);
  });
});
