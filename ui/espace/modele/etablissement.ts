// Codes and labels derived from the establishment's diplomas: diploma codes ("DNO"), labels,
// durations, year identifiers ("DNO2"), promotion names ("DNO-2025-2028"), years of training and
// the states and display names of promotions in a school year.
import { anneeOf, anneeScolaire, asStart, isoToday, semsOfAnnee } from './calendrier';
import type { Modules } from './modules';
import type { Diplome, Donnees, Fiche, Promotion } from './types';
import { objets, texte, textes } from './valeurs';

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
  const nom = texte(dip.nom).trim();
  const mention = texte(dip.mention).trim();
  return mention ? `${nom} mention ${mention}` : nom;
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

/** The school year of today (local date). */
export function asCourante(): string {
  return anneeScolaire(isoToday());
}

/**
 * The year of the framework that a year of training reads. The six semesters cover three years:
 * a longer diploma keeps the last year's semesters and codes beyond its third year, so that no
 * choice of semester ever falls outside S1–S6.
 */
export function anneeReferentiel(annee: number): number {
  return Math.min(3, Math.max(1, Math.trunc(annee) || 1));
}

/** The two semesters a promotion works on in a school year (always within S1–S6). */
export function semestresPromoAt(p: Pick<Promotion, 'debut'>, as: string): string[] {
  return semsOfAnnee(anneeReferentiel(promoAnneeAt(p, as)));
}

export type EtatPromo = { etat: 'à venir' | 'terminée'; annee: number } | { etat: 'en cours'; annee: number };

/** Below year 1 the promotion is to come, above its diploma's duration it has left. */
export function etatPromoAt(p: Pick<Promotion, 'debut'>, dip: Diplome | undefined, as: string): EtatPromo {
  const annee = promoAnneeAt(p, as);
  if (annee < 1) return { etat: 'à venir', annee };
  if (annee > dipDuree(dip)) return { etat: 'terminée', annee };
  return { etat: 'en cours', annee };
}

/**
 * Short name of a promotion current in the school year (today's by default): the identifier of its
 * year of training, through the year levels for the active mention ("DNO2"), else its diploma code
 * and the year ("DNE1"). Empty when the promotion is not current.
 */
export function promoShort(d: Donnees, p: Promotion, as: string = asCourante()): string {
  const dip = diplomeDe(d, p.diplomeId);
  const e = etatPromoAt(p, dip, as);
  if (e.etat !== 'en cours') return '';
  return p.diplomeId === d.activeDiplome ? anneeCode(e.annee, d, dip) : dipCode(dip) + e.annee;
}

/** A promotion name as displayed: the short name of that promotion when it has one; unknown names as they are. */
export function promoDisp(d: Donnees, promos: readonly Promotion[], nom: string, as: string = asCourante()): string {
  const p = promos.find((x) => x.nom === nom);
  return (p && promoShort(d, p, as)) || nom;
}

/** The promotions of a sheet as displayed, joined with ", ". */
export function classesDisp(d: Donnees, promos: readonly Promotion[], f: Pick<Fiche, 'classes' | 'classe'>, as: string = asCourante()): string {
  let noms = textes(f.classes).map((c) => c.trim()).filter(Boolean);
  if (!noms.length) noms = texte(f.classe).split(',').map((c) => c.trim()).filter(Boolean);
  return noms.map((n) => promoDisp(d, promos, n, as)).join(', ');
}

/**
 * "DNO2 — DNO-2024-2027 · Année 2 · 2025-2026 (14)": short name, name, year of training, school
 * year, students. A promotion not current that year reads "terminée" or "à venir" instead of a
 * year its diploma does not have ("Année 5", "Année 0").
 */
export function promoLabel(d: Donnees, p: Promotion, as: string = asCourante()): string {
  const court = promoShort(d, p, as);
  const nom = texte(p.nom).trim() || 'Sans nom';
  const e = etatPromoAt(p, diplomeDe(d, p.diplomeId), as);
  const annee = e.etat === 'en cours' ? `Année ${e.annee}` : e.etat;
  return `${court ? `${court} — ` : ''}${nom} · ${annee} · ${as} (${objets(p.liste).length})`;
}

/** "Année 2", or with the module Niveaux DN MADE "Année 2 — DNO2". */
export function anneeLabel(annee: number, d: Donnees, mod: Modules): string {
  return mod.dn ? `Année ${annee} — ${anneeCode(annee, d)}` : `Année ${annee}`;
}

/** With the module Niveaux DN MADE: the identifier of the semester's year and its level label ("DNO2 · Guidé"); else empty. */
export function dnLabel(sem: string, d: Donnees, mod: Modules): string {
  if (!mod.dn) return '';
  const annee = anneeOf(sem);
  const code = anneeCode(annee, d);
  const niveau = (Array.isArray(d.niveaux) ? d.niveaux : []).find((n) => Number(n?.annee) === annee);
  const label = texte(niveau?.label).trim();
  return label ? `${code} · ${label}` : code;
}
