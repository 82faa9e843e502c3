import { afterEach, describe, expect, it } from 'vitest';
import { anneeOf, anneeScolaire, asStart, dateLongue, isoToday, semsOfAnnee, trierSems } from '../../espace/modele/calendrier';

describe('semesters and years', () => {
  it.each([
    ['S1', 1], ['S2', 1], ['S3', 2], ['S4', 2], ['S5', 3], ['S6', 3], ['S7', 1], ['', 1],
  ])('%s is in year %i', (sem, annee) => expect(anneeOf(sem)).toBe(annee));

  it('lists the semesters of a year and sorts semester lists', () => {
    expect(semsOfAnnee(2)).toEqual(['S3', 'S4']);
    expect(trierSems(['S4', 'S1', 'X', 'S4', 'S2'])).toEqual(['S1', 'S2', 'S4', 'X']);
  });
});

describe('school years', () => {
  it.each([
    ['2026-08-31', '2025-2026'],
    ['2026-09-01', '2026-2027'],
    ['2027-01-15', '2026-2027'],
  ])('%s is in %s', (iso, as) => expect(anneeScolaire(iso)).toBe(as));

  it('reads the start year of a school year', () => {
    expect(asStart('2024-2025')).toBe(2024);
    expect(asStart('année 24')).toBeNull();
  });

  it('writes dates long in French without shifting the day', () => {
    expect(dateLongue('2026-12-14')).toBe('14 décembre 2026');
    expect(dateLongue('2026-01-01')).toBe('1 janvier 2026');
  });
});

describe('today', () => {
  const fuseau = process.env.TZ;
  afterEach(() => {
    if (fuseau === undefined) delete process.env.TZ;
    else process.env.TZ = fuseau;
  });

  it.each([
    // instant (UTC), time zone → local date, school year
    ['2026-08-31T22:30:00Z', 'Europe/Paris', '2026-09-01', '2026-2027'],
    ['2026-08-31T21:59:00Z', 'Europe/Paris', '2026-08-31', '2025-2026'],
    ['2026-09-01T03:00:00Z', 'America/Montreal', '2026-08-31', '2025-2026'],
    ['2026-01-01T00:30:00Z', 'UTC', '2026-01-01', '2025-2026'],
  ])('at %s in %s it is %s (%s)', (instant, tz, jour, as) => {
    process.env.TZ = tz;
    expect(isoToday(new Date(instant))).toBe(jour);
    expect(anneeScolaire(isoToday(new Date(instant)))).toBe(as);
  });
});
