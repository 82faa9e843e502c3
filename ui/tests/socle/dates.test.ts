// Calendar days: read from their digits, today as the local date, the long French form.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { dateLongue, estDateIso, isoToday, lireIso } from '../../socle/dates';

const fuseau = process.env.TZ;
afterEach(() => {
  vi.useRealTimers();
  if (fuseau === undefined) delete process.env.TZ;
  else process.env.TZ = fuseau;
});

describe('dates typed as yyyy-mm-dd are read from their digits', () => {
  it.each([
    ['2025-10-01', { annee: 2025, mois: 10, jour: 1 }],
    ['2024-02-29', { annee: 2024, mois: 2, jour: 29 }],
    [' 2025-10-01 ', { annee: 2025, mois: 10, jour: 1 }],
    ['2025-02-29', null],
    ['2025-04-31', null],
    ['2025-13-01', null],
    ['2025-00-10', null],
    ['2025-01-00', null],
    ['2025-1-01', null],
    ['01/10/2025', null],
    ['2025-10-01T00:00:00Z', null],
    ['', null],
    [null, null],
    [20251001, null],
  ])('%j → %j', (t, attendu) => {
    expect(lireIso(t)).toEqual(attendu);
    expect(estDateIso(t)).toBe(attendu !== null);
  });

  it.each(['America/Martinique', 'Pacific/Tahiti', 'Pacific/Auckland', 'UTC'])('the same day in %s', (tz) => {
    process.env.TZ = tz;
    expect(lireIso('2025-09-01')).toEqual({ annee: 2025, mois: 9, jour: 1 });
    expect(dateLongue('2025-09-01')).toBe('1 septembre 2025');
  });
});

describe('today', () => {
  it.each([
    // local clock → local date
    [new Date(2026, 6, 1, 0, 30), '2026-07-01'],
    [new Date(2026, 5, 30, 23, 59), '2026-06-30'],
    [new Date(2026, 0, 1, 0, 0), '2026-01-01'],
  ])('at %s it is %s', (instant, jour) => expect(isoToday(instant)).toBe(jour));

  it.each([
    // instant (UTC), time zone → local date
    ['2026-08-31T22:30:00Z', 'Europe/Paris', '2026-09-01'],
    ['2026-08-31T21:59:00Z', 'Europe/Paris', '2026-08-31'],
    ['2026-12-31T23:30:00Z', 'Europe/Paris', '2027-01-01'],
    ['2026-09-01T03:00:00Z', 'America/Montreal', '2026-08-31'],
    ['2026-08-31T11:00:00Z', 'Pacific/Auckland', '2026-08-31'],
    ['2026-08-31T12:00:00Z', 'Pacific/Auckland', '2026-09-01'],
    ['2026-01-01T00:30:00Z', 'UTC', '2026-01-01'],
  ])('at %s in %s, the clock says %s', (instant, tz, jour) => {
    process.env.TZ = tz;
    vi.useFakeTimers();
    vi.setSystemTime(new Date(instant));
    expect(isoToday()).toBe(jour);
  });
});

describe('the long French form of a day', () => {
  it.each([
    ['2025-09-01', '1 septembre 2025'],
    ['2026-12-14', '14 décembre 2026'],
    ['2026-01-01', '1 janvier 2026'],
    ['2024-02-29', '29 février 2024'],
    ['2026-08-15', '15 août 2026'],
  ])('%s is %s', (iso, attendu) => expect(dateLongue(iso)).toBe(attendu));

  it('writes every month as the French calendar does', () => {
    const format = new Intl.DateTimeFormat('fr-FR', { day: 'numeric', month: 'long', year: 'numeric' });
    for (let mois = 1; mois <= 12; mois++) {
      const iso = `2025-${String(mois).padStart(2, '0')}-${String(mois + 9)}`;
      expect(dateLongue(iso)).toBe(format.format(new Date(2025, mois - 1, mois + 9)));
    }
  });

  it.each([
    ['2025-02-30', 'a day the calendar lacks'],
    ['2025-9-1', 'digits missing'],
    ['2025-09-01T10:00:00Z', 'an instant'],
    ['hier', 'words'],
    ['', 'nothing'],
  ])('%j (%s) is no day: the text itself, or the fallback given', (texte) => {
    expect(dateLongue(texte)).toBe(texte);
    expect(dateLongue(texte, 'date inconnue')).toBe('date inconnue');
  });
});
