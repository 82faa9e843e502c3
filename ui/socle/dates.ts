// Calendar days as both bundles store and show them: "yyyy-mm-dd" read from its digits, today as
// the local calendar date, and the long French form of a day. Never through the Date parser, which takes
// "2025-10-01" for UTC midnight and gives 30 September west of Greenwich.

export interface Jour {
  annee: number;
  mois: number;
  jour: number;
}

const MOIS = ['janvier', 'février', 'mars', 'avril', 'mai', 'juin', 'juillet', 'août', 'septembre', 'octobre', 'novembre', 'décembre'];

const deux = (n: number) => String(n).padStart(2, '0');

/** The year, month and day of an ISO date "yyyy-mm-dd" (spaces around allowed) that exists in the calendar, else null. */
export function lireIso(t: unknown): Jour | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec((t == null ? '' : String(t)).trim());
  if (!m) return null;
  const [annee, mois, jour] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (mois < 1 || mois > 12 || jour < 1) return null;
  // Days in the month, by arithmetic on the UTC calendar (no time zone is involved).
  const jours = new Date(Date.UTC(annee, mois, 0)).getUTCDate();
  return jour <= jours ? { annee, mois, jour } : null;
}

export function estDateIso(t: unknown): t is string {
  return lireIso(t) !== null;
}

/**
 * Today as the local calendar date: the date the teacher reads on the wall. (The UTC date is still
 * the previous day between midnight and 2 a.m. in France, which would put 1 September in the
 * previous school year.)
 */
export function isoToday(maintenant: Date = new Date()): string {
  return `${String(maintenant.getFullYear()).padStart(4, '0')}-${deux(maintenant.getMonth() + 1)}-${deux(maintenant.getDate())}`;
}

/** A day written long in French ("1 septembre 2025"); `siIllisible` when the text is no "yyyy-mm-dd" day. */
export function dateLongue(iso: string, siIllisible: string = iso): string {
  const d = lireIso(iso);
  return d ? `${d.jour} ${MOIS[d.mois - 1]} ${d.annee}` : siIllisible;
}
