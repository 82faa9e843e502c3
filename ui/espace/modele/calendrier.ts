// Semesters, years of training, school years and dates as the workspace stores them:
// semester codes "S1"…"S6", ISO dates "yyyy-mm-dd" compared as text, school years "2025-2026".
// Today and the long form of a day are the shared ground's, named here for the workspace.
import { isoToday } from '../../socle/dates';

export { dateLongue, isoToday } from '../../socle/dates';

export const SEMS = ['S1', 'S2', 'S3', 'S4', 'S5', 'S6'] as const;

/** Year of training of a semester: S1–S2 → 1, S3–S4 → 2, S5–S6 → 3; an unknown code counts as year 1. */
export function anneeOf(sem: string): number {
  const i = (SEMS as readonly string[]).indexOf(sem);
  return i < 0 ? 1 : Math.floor(i / 2) + 1;
}

export function semsOfAnnee(annee: number): string[] {
  return SEMS.slice(2 * (annee - 1), 2 * (annee - 1) + 2);
}

/** Distinct semesters in S1…S6 order; unknown codes are kept after them, in first-seen order. */
export function trierSems(sems: Iterable<unknown>): string[] {
  const vus = new Set<string>();
  for (const s of sems) if (typeof s === 'string') vus.add(s);
  const rang = (s: string) => {
    const i = (SEMS as readonly string[]).indexOf(s);
    return i < 0 ? SEMS.length : i;
  };
  return [...vus].sort((a, b) => rang(a) - rang(b));
}

/** School year of an ISO date (September starts it); an unreadable date counts as today. */
export function anneeScolaire(iso: string = isoToday()): string {
  let m = /^(\d{4})-(\d{2})/.exec(iso);
  if (!m || Number(m[2]) < 1 || Number(m[2]) > 12) m = /^(\d{4})-(\d{2})/.exec(isoToday());
  const annee = Number(m![1]);
  const debut = Number(m![2]) >= 9 ? annee : annee - 1;
  return `${debut}-${debut + 1}`;
}

/** Start year of a school year: its first four-digit number, or null. */
export function asStart(as: unknown): number | null {
  const m = /\d{4}/.exec(typeof as === 'string' ? as : '');
  return m ? Number(m[0]) : null;
}
