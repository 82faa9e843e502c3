// The tab "Progression", without any data of its own: its view state (`ui.prog`) and the filter
// bar: the promotions offered this school year, the semesters offered and the one shown. The
// figures come from progression-promo (the promotion view) and progression-eleve (the student
// view), on the scale of niveaux-reference.
import { anneeScolaire, isoToday, SEMS } from './calendrier';
import { diplomeDe, dipDuree, dipLabel, promoAnneeAt, promoShort } from './etablissement';
import { teachesPromo } from './repartition';
import { rangSemestre } from './semestre-fiche';
import type { Espace, Promotion } from './types';
import { texte } from './valeurs';

export type VueProg = 'promo' | 'eleve';
export type FiltreComp = 'tout' | 'todo' | 'fait';

export interface EtatProg {
  promo: string | null;
  sem: string | null;
  /** The teachers chosen (empty: "Tous"), or null before any choice. */
  t: string[] | null;
  f: FiltreComp;
  view: VueProg;
  el: string | null;
}

export function creerEtatProg(): EtatProg {
  return { promo: null, sem: null, t: null, f: 'tout', view: 'promo', el: null };
}

/** Changing the promotion resets the semester, the teacher selection and the student. */
export function choisirPromoProg(st: EtatProg, id: string): void {
  if (st.promo === id) return;
  st.promo = id;
  st.sem = null;
  st.t = null;
  st.el = null;
}

/**
 * The promotions offered this school year: those whose diploma exists and that have started; the
 * user's own (current or finished) when he teaches any of them, else the current ones. By diploma
 * order, most recent start first.
 */
export function promosOffertes(E: Pick<Espace, 'DATA' | 'promos'>, as: string = anneeScolaire()): Promotion[] {
  const d = E.DATA;
  const rang = (p: Promotion) => d.diplomes.findIndex((x) => x.id === p.diplomeId);
  const base = E.promos.filter((p) => diplomeDe(d, p.diplomeId) && promoAnneeAt(p, as) >= 1);
  const moi = texte(d.moi);
  const miens = moi ? base.filter((p) => teachesPromo(d, moi, p.id)) : [];
  const liste = miens.length ? miens : base.filter((p) => promoAnneeAt(p, as) <= dipDuree(diplomeDe(d, p.diplomeId)));
  return liste.sort((a, b) => rang(a) - rang(b) || b.debut - a.debut);
}

export function aucunePromo(E: Pick<Espace, 'REF'>, as: string): string[] {
  const cadre = texte(E.REF.meta?.diplome).trim() || 'cette mention';
  return [`Aucune promotion en cours pour ${cadre} en ${as}.`, 'Crée-la dans Mon établissement › Promotions.'];
}

/** Year of the framework a year of training reads: semesters stay within S1–S6 for longer diplomas. */
const anneeBornee = (a: number) => Math.min(3, Math.max(1, a));

/** Semesters offered for a promotion: S1 up to the last semester of its current (or last) year, never above S6. */
export function semestresOfferts(p: Promotion, duree: number, as: string): string[] {
  const a = promoAnneeAt(p, as);
  return SEMS.slice(0, 2 * anneeBornee(Math.min(a, duree)));
}

/** The semester the promotion is in today, when it is current; null once it has finished. */
export function semestreEnCours(p: Promotion, duree: number, as: string, t: string): string | null {
  const a = promoAnneeAt(p, as);
  if (a < 1 || a > duree) return null;
  return SEMS[2 * (anneeBornee(a) - 1) + rangSemestre(t) - 1]!;
}

/** The default semester: the current one, or for a finished promotion the last of its last year. */
export function semestreDefaut(p: Promotion, duree: number, as: string, t: string): string {
  return semestreEnCours(p, duree, as, t) ?? SEMS[2 * anneeBornee(duree) - 1]!;
}

export interface ChoixPromo { id: string; libelle: string }

/** The promotion selector: one group per diploma label when several mentions are listed, else one unnamed group. */
export function optionsPromos(E: Pick<Espace, 'DATA'>, promos: readonly Promotion[], as: string): { groupe: string | null; promos: ChoixPromo[] }[] {
  const d = E.DATA;
  const choix = (p: Promotion): ChoixPromo => {
    const court = promoShort(d, p, as);
    return { id: p.id, libelle: court ? `${court} — ${p.nom}` : texte(p.nom) };
  };
  const mentions = [...new Set(promos.map((p) => p.diplomeId))];
  if (mentions.length <= 1) return [{ groupe: null, promos: promos.map(choix) }];
  return mentions.map((id) => ({ groupe: dipLabel(diplomeDe(d, id)), promos: promos.filter((p) => p.diplomeId === id).map(choix) }));
}

export interface Cadre {
  as: string;
  today: string;
  promos: Promotion[];
  /** The promotion shown, or null (then `vide` says why). */
  p: Promotion | null;
  vide: string[];
  duree: number;
  sems: string[];
  enCours: string | null;
  sem: string;
  /** The other mention to make active, when the promotion shown belongs to one. */
  mention: string | null;
}

/**
 * Resolves the view state against the workspace: the promotion shown (chosen, else the first of
 * the active mention, else the first), its semester, and the teacher selection starting as the
 * user when he teaches that promotion. The state is corrected in place.
 */
export function cadreProg(E: Pick<Espace, 'DATA' | 'promos' | 'REF'>, st: EtatProg, today: string = isoToday()): Cadre {
  const as = anneeScolaire(today);
  const promos = promosOffertes(E, as);
  const d = E.DATA;
  const p = promos.find((x) => x.id === st.promo) ?? promos.find((x) => x.diplomeId === d.activeDiplome) ?? promos[0] ?? null;
  if (!p) {
    return { as, today, promos, p: null, vide: aucunePromo(E, as), duree: 3, sems: [], enCours: null, sem: '', mention: null };
  }
  if (st.promo !== p.id) choisirPromoProg(st, p.id);
  const duree = dipDuree(diplomeDe(d, p.diplomeId));
  const sems = semestresOfferts(p, duree, as);
  if (!st.sem || !sems.includes(st.sem)) st.sem = semestreDefaut(p, duree, as, today);
  const moi = texte(d.moi);
  if (st.t === null && moi && teachesPromo(d, moi, p.id)) st.t = [moi];
  return {
    as, today, promos, p, vide: [], duree, sems, enCours: semestreEnCours(p, duree, as, today), sem: st.sem,
    mention: p.diplomeId !== d.activeDiplome ? p.diplomeId : null,
  };
}
