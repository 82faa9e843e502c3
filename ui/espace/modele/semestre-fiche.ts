// The dates and the semester of a sheet: its reference date (`dateFiche`), the rank of a date in the
// school year (`rangSemestre`), the sheet's year of training (`anneeFiche`), the semester the date
// suggests (`semSuggere`, `applySemDate`), and the semester change that refits the sheet
// (`setSemestre`). Dates are read from their digits (`lireIso`), never through the Date parser.
import { anneeScolaire, isoToday, SEMS, semsOfAnnee } from './calendrier';
import { estDateIso, lireIso } from '../../socle/dates';
import { ecNum } from './codes-ec';
import { anneeReferentiel, diplomeDe, dipDuree, promoAnneeAt } from './etablissement';
import { recalculerEcs } from './fiche';
import { ecsOfSem, uesOfSem } from './referentiel';
import type { Espace, Fiche, Promotion, Referentiel } from './types';
import { texte, textes } from './valeurs';

/** The sheet's reference date: the given date, else the planned hand-out, else its date, else today; an invalid one counts as today. */
export function dateFiche(f: Pick<Fiche, 'distribPrev' | 'date'>, date?: string, aujourdhui: string = isoToday()): string {
  const choisie = date || f.distribPrev || f.date;
  return estDateIso(choisie) ? choisie : aujourdhui;
}

/** 1 for September to January (first semester of the year), 2 for February to August. */
export function rangSemestre(iso: string): 1 | 2 {
  const mois = lireIso(iso)?.mois ?? lireIso(isoToday())!.mois;
  return mois >= 9 || mois === 1 ? 1 : 2;
}

/** The school year of the sheet (that of its reference date). */
export function anneeScolaireFiche(f: Pick<Fiche, 'distribPrev' | 'date'>, aujourdhui: string = isoToday()): string {
  return anneeScolaire(dateFiche(f, undefined, aujourdhui));
}

function nomsDeClasses(f: Pick<Fiche, 'classes'>): string[] {
  return textes(f.classes).map((c) => c.trim()).filter(Boolean);
}

/** The year a name without promotion speaks of: a digit 1 to 3 ending it after a hyphen, else one standing alone in it. */
function anneeDuNom(nom: string): number {
  const m = /-([1-3])$/.exec(nom) ?? /(?<!\d)([1-3])(?!\d)/.exec(nom);
  return m ? Number(m[1]) : 0;
}

/**
 * The sheet's year of training (0 when unknown). Its promotion by `promoId` gives its year in the
 * sheet's school year, clamped to 1..duration. Otherwise each name of `classes` may give a year
 * (a current promotion of that name, or a digit in the name); exactly one distinct year is the answer.
 */
export function anneeFiche(E: Pick<Espace, 'DATA' | 'promos'>, f: Fiche, aujourdhui: string = isoToday()): number {
  const as = anneeScolaireFiche(f, aujourdhui);
  const duree = (p: Promotion) => dipDuree(diplomeDe(E.DATA, p.diplomeId));
  const p = f.promoId ? E.promos.find((x) => x.id === f.promoId) : undefined;
  if (p) return Math.min(duree(p), Math.max(1, promoAnneeAt(p, as)));
  const annees = new Set<number>();
  for (const nom of nomsDeClasses(f)) {
    const q = E.promos.find((x) => x.nom === nom);
    if (q) {
      const a = promoAnneeAt(q, as);
      if (a >= 1 && a <= duree(q)) annees.add(a);
    } else {
      const a = anneeDuNom(nom);
      if (a) annees.add(a);
    }
  }
  return annees.size === 1 ? [...annees][0]! : 0;
}

/**
 * The two semesters of a year of training. Beyond the third year (diplomas of four or five years)
 * they are the last year's, so that a sheet never gets a semester outside S1–S6.
 */
export function semestresAnnee(annee: number): string[] {
  return semsOfAnnee(anneeReferentiel(annee));
}

/** The semester the date suggests: that of its rank in the sheet's year of training; none when the year is unknown. */
export function semSuggere(E: Pick<Espace, 'DATA' | 'promos'>, f: Fiche, date?: string, aujourdhui: string = isoToday()): string | undefined {
  const annee = anneeFiche(E, f, aujourdhui);
  if (!annee) return undefined;
  return semestresAnnee(annee)[rangSemestre(dateFiche(f, date, aujourdhui)) - 1];
}

/** Keeps in `ues` and `ecCodes` only what the sheet's semester holds; `ecCodes` sorted by EC number. True when anything changed. */
export function filtrerRattachement(f: Fiche, ref: Referentiel): boolean {
  const ecs = new Set(ecsOfSem(ref, f.semestre).map((e) => e.ec));
  const ues = new Set(uesOfSem(ref, f.semestre));
  const avant = JSON.stringify([f.ues, f.ecCodes]);
  f.ues = [...new Set(textes(f.ues))].filter((u) => ues.has(u));
  f.ecCodes = [...new Set(textes(f.ecCodes))].filter((c) => ecs.has(c)).sort((a, b) => ecNum(a) - ecNum(b));
  return JSON.stringify([f.ues, f.ecCodes]) !== avant;
}

/** The sheet changes semester: what it is attached to is refitted and every item's EC codes recomputed. */
export function setSemestre(f: Fiche, sem: string, ref: Referentiel): boolean {
  if (!(SEMS as readonly string[]).includes(sem)) return false;
  f.semestre = sem;
  filtrerRattachement(f, ref);
  recalculerEcs(f, ref);
  return true;
}

/** Unless the semester was chosen by hand, it follows the suggestion of the date. True when it changed. */
export function applySemDate(E: Pick<Espace, 'DATA' | 'promos'>, f: Fiche, ref: Referentiel, aujourdhui: string = isoToday()): boolean {
  if (f.semManuel) return false;
  const s = semSuggere(E, f, undefined, aujourdhui);
  return !!s && s !== f.semestre && setSemestre(f, s, ref);
}

/** A semester button: the semester is chosen by hand. */
export function choisirSemestre(f: Fiche, sem: string, ref: Referentiel): boolean {
  if (!setSemestre(f, sem, ref)) return false;
  f.semManuel = true;
  return true;
}

/** "suivre la date": the semester follows the date again. */
export function suivreLaDate(E: Pick<Espace, 'DATA' | 'promos'>, f: Fiche, ref: Referentiel, aujourdhui: string = isoToday()): void {
  delete f.semManuel;
  applySemDate(E, f, ref, aujourdhui);
}

export const DATE_INVALIDE = 'Date non reconnue : la date prévue reste inchangée.';
export const RENDU_AVANT = 'La date butoir de rendu ne peut pas précéder la distribution.';

/**
 * A planned date typed at step 1: a valid ISO date is set, an empty one removes the field. A date
 * that does not exist, or a deadline before the hand-out, is refused with its message and the sheet
 * is unchanged. Changing the hand-out date re-applies the date rule.
 */
export function setDatePrevue(
  E: Pick<Espace, 'DATA' | 'promos'>, f: Fiche, champ: 'distribPrev' | 'renduPrev', valeur: string, ref: Referentiel,
  aujourdhui: string = isoToday(),
): string | null {
  const v = valeur.trim();
  if (v && !estDateIso(v)) return DATE_INVALIDE;
  const distrib = champ === 'distribPrev' ? v : texte(f.distribPrev);
  const rendu = champ === 'renduPrev' ? v : texte(f.renduPrev);
  if (distrib && rendu && rendu < distrib) return RENDU_AVANT;
  if (v) f[champ] = v;
  else delete f[champ];
  if (champ === 'distribPrev') applySemDate(E, f, ref, aujourdhui);
  return null;
}
