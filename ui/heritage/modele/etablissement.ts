// Codes and labels derived from the establishment's diplomas: diploma codes ("DNO"), labels,
// durations, year identifiers ("DNO2"), promotion names ("DNO-2025-2028") and years of training.
import { asStart } from './calendrier';
import type { Diplome, Donnees, Promotion } from './types';
import { texte } from './valeurs';

export function diplomeDe(d: Pick<Donnees, 'diplomes'>, id: unknown): Diplome | undefined {
  return typeof id === 'string' && id !== '' ? d.diplomes.find((x) => x.id === id) : undefined;
}

export function diplomeActif(d: Pick<Donnees, 'diplomes' | 'activeDiplome'>): Diplome | undefined {
  return diplomeDe(d, d.activeDiplome);
}

const LETTRE = /[A-Za-zÀ-ÿ]/g;

function lettres(t: unknown): string {
  return (texte(t).match(LETTRE) ?? []).join('');
}

/** First two letters of the name and first letter of the mention, in upper case: "DN MADE" + "Objet" → "DNO". */
export function autoDipCode(dip: Pick<Diplome, 'nom' | 'mention'> | undefined): string {
  if (!dip) return '';
  return (lettres(dip.nom).slice(0, 2) + lettres(dip.mention).slice(0, 1)).toUpperCase();
}

export function dipCode(dip: Pick<Diplome, 'nom' | 'mention' | 'code'> | undefined): string {
  return texte(dip?.code).trim() || autoDipCode(dip);
}

/** The name, followed by " mention " and the mention when there is one. */
export function dipLabel(dip: Pick<Diplome, 'nom' | 'mention'> | undefined): string {
  if (!dip) return '';
  const mention = texte(dip.mention).trim();
  return mention ? `${texte(dip.nom)} mention ${mention}` : texte(dip.nom);
}

/** Years of training: `duree` as a whole number from 1, else 3. */
export function dipDuree(dip: Pick<Diplome, 'duree'> | undefined): number {
  const n = Math.trunc(Number(dip?.duree));
  return Number.isFinite(n) && n >= 1 ? n : 3;
}

/** Identifier of a year: the year level's own code, else the diploma code followed by the year. */
export function anneeCode(annee: number, d: Pick<Donnees, 'niveaux' | 'diplomes' | 'activeDiplome'>, dip?: Diplome): string {
  const niveau = (Array.isArray(d.niveaux) ? d.niveaux : []).find((n) => Number(n?.annee) === annee);
  return texte(niveau?.code).trim() || dipCode(dip ?? diplomeActif(d)) + annee;
}

/** Diploma code (or "DN"), start year, end year: "DNO-2025-2028". */
export function promoNomAuto(p: Pick<Promotion, 'debut'>, dip: Diplome | undefined): string {
  return `${dipCode(dip) || 'DN'}-${p.debut}-${p.debut + dipDuree(dip)}`;
}

/** Year of training of a promotion in a school year (1 when the school year holds no year). */
export function promoAnneeAt(p: Pick<Promotion, 'debut'>, as: string): number {
  const debut = asStart(as);
  return debut == null ? 1 : debut - Number(p.debut) + 1;
}
