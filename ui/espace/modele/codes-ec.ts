// The per-year codes of an EC ("EC 2.3" in year 1, "EC 10.3" in year 2…) and the numeric order of
// EC and competency codes used to sort them everywhere.
import { anneeOf } from './calendrier';
import type { CodesAnnee } from './types';
import { estObjet, texte } from './valeurs';

export const ANNEES = [1, 2, 3] as const;

type AvecCodes = { codes?: CodesAnnee | unknown };

function code(ec: AvecCodes, annee: number): string {
  return estObjet(ec.codes) ? texte(ec.codes[annee]).trim() : '';
}

/** The EC's code for that semester's year, or empty. */
export function ecCodeAt(ec: AvecCodes, sem: string): string {
  return code(ec, anneeOf(sem));
}

/** Its codes for years 1, 2, 3 in this order, empty ones left out. */
export function ecCodesList(ec: AvecCodes): string[] {
  return ANNEES.map((a) => code(ec, a)).filter((c) => c !== '');
}

export function ecCodeLbl(ec: AvecCodes): string {
  const l = ecCodesList(ec);
  return l.length ? l.join(' · ') : '—';
}

/** For narrow columns: "EC 2.3 · 10.3 · 18.3". */
export function ecCodeShort(ec: AvecCodes): string {
  const l = ecCodesList(ec);
  if (!l.length) return '—';
  return l.map((c, i) => (i === 0 ? c : c.replace(/^EC\s*/, ''))).join(' · ');
}

/** Sort key of a code: first number × 100 + the second; 9999 without digits. "EC 2.3" → 203, "C10.6" → 1006. */
export function ecNum(codeTexte: unknown): number {
  const m = /(\d+)(?:\.(\d+))?/.exec(texte(codeTexte));
  if (!m) return 9999;
  return Number(m[1]) * 100 + (m[2] ? Number(m[2]) : 0);
}

/** `ecNum` of the EC's first code, 9999 without code. */
export function ecOrd(ec: AvecCodes): number {
  const premier = ecCodesList(ec)[0];
  return premier === undefined ? 9999 : ecNum(premier);
}
