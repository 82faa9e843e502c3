// The tab "Progression", without any data of its own: the promotions offered and the semester shown
// (`ui.prog`), the reference scale every level is carried onto, the promotion view (which
// competencies of the semester the saved sheets cover, the students' latest levels) and the
// student view (his evaluations of the semester against his class, the trajectory of each
// competency up to the semester, its DN MADE stage, his position in the class).
import { anneeOf, anneeScolaire, isoToday, SEMS } from './calendrier';
import { DEF_PRESET_GET, niveauxEchelle, PRESETS } from './echelles';
import { studentsOf } from './eleves-fiche';
import { diplomeDe, dipDuree, dipLabel, promoAnneeAt, promoShort } from './etablissement';
import { cleOne, cleOp } from './formulation';
import { affectDe, enseignantsDe, promoEcs, teachesPromo } from './repartition';
import { blocName, compsFor } from './referentiel';
import { estOf, niveauOf } from './resultats';
import { rangSemestre } from './semestre-fiche';
import { niveauSaisi, saisieZelmo, ST_RANK, statutOf } from './statuts';
import { promosOfF } from './suivi';
import type { Enseignant, Espace, Fiche, Promotion, RefComp, Referentiel } from './types';
import { estObjet, objets, texte, textes, vide } from './valeurs';

type Contexte = Pick<Espace, 'DATA' | 'promos' | 'MOD' | 'ECH' | 'fiches' | 'REF'>;

const s = (n: number) => (n > 1 ? 's' : '');

/** Nearest integer, halves going up (1.5 → 2, −0.5 → 0). */
export function arrondi(x: number): number {
  return Math.floor(x + 0.5);
}

// ——— The reference scale ———

export interface EchelleRef {
  /** Labels of the default scale. */
  LV: string[];
  NL: number;
  /** The acquisition threshold, an index of LV; on a one-level scale 1, beyond its only level: never reached. */
  thr: number;
  /** False on a one-level scale: with a single level nothing can be told acquired or not. */
  acquisition: boolean;
  /** The default scale's name, for saying so. */
  nom: string;
}

/** The acquisition threshold on a scale of NL levels: the middle, rounded up, never below 1. */
export function seuil(NL: number): number {
  return Math.max(1, Math.ceil((Math.max(1, Math.trunc(NL)) - 1) / 2));
}

export function echelleRef(E: Pick<Espace, 'ECH'>): EchelleRef {
  const cle = DEF_PRESET_GET(E.ECH);
  const LV = niveauxEchelle(E.ECH, cle);
  return { LV, NL: LV.length, thr: seuil(LV.length), acquisition: LV.length > 1, nom: PRESETS[cle]?.nom ?? '' };
}

/**
 * A level v of a sheet whose scale has N levels, carried onto the reference scale of NL levels, in
 * proportion: the lowest stays the lowest. The only level of a one-level sheet (0) stays 0: it
 * is never read as another scale's top.
 */
export function versRef(v: number, N: number, NL: number): number {
  const top = Math.max(1, NL) - 1;
  return Math.min(top, Math.max(0, arrondi((v / Math.max(1, N - 1)) * top)));
}

/** The sheet's number of levels: its labels, else the reference's. */
function nbNiv(f: Fiche, NL: number): number {
  return Array.isArray(f.niveaux) && f.niveaux.length ? f.niveaux.length : NL;
}

/** The level a student has on a line of a sheet, on the reference scale, or undefined. */
function niveauRef(f: Fiche, r: unknown, cle: string, ref: EchelleRef): number | undefined {
  if (!niveauSaisi(r, cle)) return undefined;
  const N = nbNiv(f, ref.NL);
  const v = niveauOf(r, cle, N);
  return v === undefined ? undefined : versRef(v, N, ref.NL);
}

/** The date that orders a student's sheets: the planned hand-out, else the follow-up's, else the sheet's date. */
export function dateOf(f: Fiche): string {
  const sv = estObjet(f.suivi) ? f.suivi : {};
  if (!vide(f.distribPrev)) return texte(f.distribPrev);
  if (!vide(sv.distrib)) return texte(sv.distrib);
  return texte(f.date);
}

/** Sorted copy, ascending by a date text (stable: equal dates keep their order). */
function parDate(fiches: readonly Fiche[], date: (f: Fiche) => string): Fiche[] {
  return fiches.map((f, i) => ({ f, i, d: date(f) })).sort((a, b) => (a.d < b.d ? -1 : a.d > b.d ? 1 : a.i - b.i)).map((x) => x.f);
}

/** The label of a year's level in the framework, else Initié, Guidé, Autonome, else "Année " + year. */
export function dnPalier(REF: Pick<Referentiel, 'meta'>, annee: number): string {
  const n = objets(REF.meta?.niveaux).find((x) => Number(x.annee) === annee);
  const label = texte(n?.label).trim();
  if (label) return label;
  return ['Initié', 'Guidé', 'Autonome'][annee - 1] ?? `Année ${annee}`;
}

// ——— The view state and the filter bar ———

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

// ——— Shared reading of the sheets ———

/** The saved sheets of a promotion: naming it in `classes` or by `promoId` (cancelled ones included). */
export function fichesDePromo(E: Pick<Espace, 'DATA' | 'promos' | 'fiches'>, p: Promotion): Fiche[] {
  return E.fiches.filter((f) => promosOfF(E, f).includes(p));
}

/** Per competency code of a sheet, the line keys under which it holds it: its grouping's, or its own. */
function clesParCodeDe(f: Fiche): Map<unknown, string[]> {
  const ops = new Set(objets(f.ops).map((o) => texte(o.id)));
  const m = new Map<unknown, string[]>();
  for (const it of objets(f.items)) {
    const cle = !vide(it.op) && ops.has(texte(it.op)) ? cleOp(texte(it.op)) : cleOne(it.code as string);
    const cles = m.get(it.code);
    if (!cles) m.set(it.code, [cle]);
    else if (!cles.includes(cle)) cles.push(cle);
  }
  return m;
}

/** Each line key of a sheet with the competency codes it carries. */
function codesParCle(f: Fiche): Map<string, string[]> {
  const ops = new Set(objets(f.ops).map((o) => texte(o.id)));
  const m = new Map<string, string[]>();
  for (const it of objets(f.items)) {
    const cle = !vide(it.op) && ops.has(texte(it.op)) ? cleOp(texte(it.op)) : cleOne(texte(it.code));
    const codes = m.get(cle) ?? [];
    if (!codes.includes(it.code)) codes.push(it.code);
    m.set(cle, codes);
  }
  return m;
}

function resDe(f: Fiche, id: string): unknown {
  return estObjet(f.res) ? f.res[id] : undefined;
}

const numBloc = (num: string) => {
  const n = Number.parseFloat(num);
  return Number.isFinite(n) ? n : Number.POSITIVE_INFINITY;
};

/** Block numbers in numeric order. */
function trierBlocs(nums: Iterable<string>): string[] {
  return [...new Set(nums)].sort((a, b) => numBloc(a) - numBloc(b) || a.localeCompare(b));
}

export function enteteBloc(REF: Referentiel, num: string): string {
  return num === '' ? 'Hors référentiel' : `${num} - ${blocName(REF, num)}`;
}

// ——— Promotion view ———

export type EtatComp = 'ok' | 'part' | 'prevue' | 'autre' | 'todo';

export const ETAT_COMP_LBL: Readonly<Record<EtatComp, string>> = {
  ok: 'Évaluée',
  part: 'En cours',
  prevue: 'Prévue, pas encore évaluée',
  autre: 'Vue à un autre semestre',
  todo: 'À évaluer',
};

export interface LigneComp {
  code: string;
  libelle: string;
  bloc: string;
  ecs: string;
  etat: EtatComp;
  /** The sheets of the semester (title, date), else the others covering it (semester · title). */
  inSem: { id: string; titre: string; date: string }[];
  ailleurs: { id: string; sem: string; titre: string }[];
  done: number;
  /** Students per reference level. */
  repartition: number[];
}

export interface VuePromo {
  enseignants: Enseignant[];
  /** A teacher selector is offered (the user is not in the assignment). */
  selecteur: boolean;
  /** The teachers the view is restricted to (empty: no restriction). */
  restreint: Enseignant[];
  attendues: number;
  couvertes: number;
  pct: number;
  resume: string;
  eleves: number;
  fichesSem: number;
  aEvaluer: number;
  blocs: { num: string; titre: string; lignes: LigneComp[] }[];
  vide: boolean;
}

/** The school year in which the promotion was in the semester's year. */
export function asDuSemestre(p: Promotion, sem: string): string {
  const a = anneeOf(sem);
  return `${p.debut + a - 1}-${p.debut + a}`;
}

const titreDe = (f: Fiche) => texte(f.titre).trim() || 'Sans titre';

export function vuePromo(E: Contexte, st: EtatProg, p: Promotion, sem: string, today: string = isoToday()): VuePromo {
  const d = E.DATA;
  const ref = echelleRef(E);
  const fs = fichesDePromo(E, p);
  const asSem = asDuSemestre(p, sem);
  let affect = affectDe(d, asSem, p.id);
  if (!Object.keys(affect).length) affect = affectDe(d, anneeScolaire(today), p.id);
  const presents = new Set(Object.keys(affect).flatMap((ec) => enseignantsDe(d, affect, ec).map((t) => t.id)));
  const enseignants = objets<Enseignant>(d.enseignants).filter((t) => presents.has(t.id));
  const moi = texte(d.moi);
  const moiPresent = !!moi && presents.has(moi);
  // A chosen teacher no longer in this semester's assignment restricts nothing: the selector shows "Tous".
  const restreint = moiPresent ? enseignants.filter((t) => t.id === moi) : enseignants.filter((t) => (st.t ?? []).includes(t.id));

  let comps = compsFor(E.REF, sem);
  if (restreint.length) {
    const ids = new Set(restreint.map((t) => t.id));
    const codes = new Set(promoEcs(d, p, asSem).filter((ec) => textes(affect[ec.id]).some((id) => ids.has(id))).map((ec) => ec.code));
    comps = comps.filter((c) => c.ecs.some((e) => e.sem === sem && codes.has(e.ec)));
  }

  const eleves = objets(p.liste).map((e) => texte(e.id)).filter(Boolean);
  const dansPromo = new Set(eleves);
  // Each sheet read once: its line keys per competency code; the semester's sheets in date order.
  const clesParCode = new Map(fs.map((f) => [f, clesParCodeDe(f)] as const));
  const fsSemDates = parDate(fs.filter((f) => f.semestre === sem), (x) => texte(x.date));
  const evaluee = new Map<Fiche, boolean>();
  const estEvaluee = (f: Fiche) => {
    let v = evaluee.get(f);
    if (v === undefined) evaluee.set(f, (v = ST_RANK[statutOf(E, f, today)] >= 3));
    return v;
  };
  const lignes: LigneComp[] = comps.map((c) => {
    const cover = fs.filter((f) => clesParCode.get(f)!.has(c.code));
    const inSem = cover.filter((f) => f.semestre === sem);
    const dernier = new Map<string, number>();
    for (const f of fsSemDates) {
      const cles = clesParCode.get(f)!.get(c.code);
      if (!cles || !estObjet(f.res)) continue;
      for (const cle of cles) {
        for (const id of Object.keys(f.res)) {
          const v = niveauRef(f, f.res[id], cle, ref);
          if (v !== undefined) dernier.set(id, v);
        }
      }
    }
    const repartition = new Array<number>(ref.NL).fill(0);
    let done = 0;
    for (const id of eleves) {
      const v = dernier.get(id);
      if (v === undefined || !dansPromo.has(id)) continue;
      done++;
      repartition[v]!++;
    }
    let etat: EtatComp;
    if (!inSem.length) etat = cover.length ? 'autre' : 'todo';
    else if (!inSem.some(estEvaluee)) etat = 'prevue';
    else etat = !E.MOD.eleves || (eleves.length > 0 && done === eleves.length) ? 'ok' : 'part';
    return {
      code: c.code,
      libelle: texte(c.libelle).trim() || c.code,
      bloc: texte(c.bloc),
      ecs: [...new Set(c.ecs.filter((e) => e.sem === sem).map((e) => e.nom))].join(', '),
      etat,
      inSem: inSem.map((f) => ({ id: f.id, titre: titreDe(f), date: texte(f.date) })),
      ailleurs: inSem.length ? [] : cover.map((f) => ({ id: f.id, sem: texte(f.semestre), titre: titreDe(f) })),
      done,
      repartition,
    };
  });
  const couvertes = lignes.filter((l) => l.inSem.length).length;
  const retenues = lignes.filter((l) => st.f === 'tout' || (st.f === 'todo' ? !l.inSem.length : l.inSem.length > 0));
  const blocs = trierBlocs(retenues.map((l) => l.bloc)).map((num) => {
    const du = retenues.filter((l) => l.bloc === num);
    return { num, titre: enteteBloc(E.REF, num), lignes: [...du.filter((l) => !l.inSem.length), ...du.filter((l) => l.inSem.length)] };
  });
  const attendues = lignes.length;
  let resume = `${couvertes} / ${attendues} compétences du ${sem} évaluées`;
  if (restreint.length) resume += ` — dans les EC de ${restreint.map((t) => texte(t.nom).trim()).join(', ')}`;
  return {
    enseignants,
    selecteur: !moiPresent,
    restreint,
    attendues,
    couvertes,
    // Nothing expected is nothing covered: 0 %, never a division by zero.
    pct: attendues ? arrondi((couvertes / attendues) * 100) : 0,
    resume,
    eleves: eleves.length,
    fichesSem: fs.filter((f) => f.semestre === sem).length,
    aEvaluer: attendues - couvertes,
    blocs,
    vide: retenues.length === 0,
  };
}

/** The line under the summary: the promotion, its students, its sheets of the semester, what is left. */
export function lignePromo(v: VuePromo, nom: string, sem: string, eleves: boolean): { debut: string; aEvaluer: number | null } {
  const parts = [nom];
  if (eleves) parts.push(`${v.eleves} élève${s(v.eleves)}`);
  parts.push(`${v.fichesSem} évaluation${s(v.fichesSem)} au ${sem}`);
  return { debut: parts.join(' · '), aEvaluer: v.aEvaluer > 0 ? v.aEvaluer : null };
}

/** The tooltip of a distribution bar: each label and its count (students without level are the bar's grey rest). */
export function titreRepartition(LV: readonly string[], repartition: readonly number[]): string {
  return LV.map((l, i) => `${l} : ${repartition[i] ?? 0}`).join(' · ');
}

export const AIDE_PROMO =
  'Pour une promotion en cours et un semestre : les compétences que le référentiel rattache à ce semestre, et ce que tes évaluations enregistrées en couvrent déjà. Une compétence est « évaluée » dès qu\'une évaluation du semestre la contient, « en cours » tant que tous les élèves n\'ont pas de niveau saisi. La répartition donne le dernier niveau de chaque élève.';

export const RIEN_A_AFFICHER = 'Rien à afficher pour ce filtre.';

// ——— Student view ———

export type EtatEval = 'disp' | 'nr' | 'ok' | 'part' | 'miss' | 'wait';

export const ETAT_EVAL_LBL: Readonly<Record<EtatEval, string>> = {
  ok: 'Évalué',
  part: 'Évaluation partielle',
  nr: 'Non rendu',
  disp: 'Dispensé',
  miss: 'Non évalué',
  wait: 'Pas encore évaluée',
};

export interface LigneEval {
  id: string;
  titre: string;
  dates: string;
  etat: EtatEval;
  faits: number;
  lignes: number;
  detail: string;
  promo: string;
}

export interface Indicateur { label: string; valeur: string; classe: string | null; signe: 'alerte' | 'bien' | null }

export interface Enregistrement { sem: string; niv: number; annee: number; date: string; fiche: string }

export interface LigneAcq {
  code: string;
  libelle: string;
  bloc: string;
  actuel: number;
  acquise: boolean;
  palier: number;
  trajectoire: Enregistrement[];
  fleches: string[];
  tendance: string;
  classe: { texte: string; position: string } | null;
  paliers: { annee: number; etat: 'atteint' | 'vu' | 'futur' | 'non'; label: string; titre: string }[];
}

export interface VueEleve {
  eleves: { id: string; nom: string }[];
  /** Empty promotion: the message, and nothing else. */
  vide: string | null;
  el: { id: string; nom: string } | null;
  position: number;
  evals: LigneEval[];
  resume: string;
  complete: number;
  pct: number;
  retards: { texte: string; gras: boolean }[] | null;
  retardVide: string;
  indicateurs: Indicateur[];
  acquises: number;
  entete: string;
  blocs: { num: string; titre: string; lignes: LigneAcq[] }[];
}

function jourMois(iso: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(iso);
  return m ? `${m[3]}/${m[2]}` : iso;
}

const UNE_DECIMALE = new Intl.NumberFormat('fr-FR', { minimumFractionDigits: 1, maximumFractionDigits: 1 });

/** One decimal, French format ("1,5"). */
export function uneDecimale(x: number): string {
  return UNE_DECIMALE.format(Math.round(x * 10) / 10);
}

/** Codes in natural order ("C2.10" after "C2.9"); one collator for all comparisons. */
const NATUREL = new Intl.Collator('fr', { numeric: true });

const rangSem = (sem: string) => (SEMS as readonly string[]).indexOf(sem);

/** The state of a student on a sheet, and his lines entered out of the sheet's. */
export function etatEval(
  E: Pick<Espace, 'DATA' | 'promos' | 'MOD'>, f: Fiche, id: string, z: { any: number } = saisieZelmo(E, f),
): { etat: EtatEval; faits: number; lignes: number } {
  const cles = [...codesParCle(f).keys()];
  const r = resDe(f, id);
  const faits = cles.filter((k) => niveauSaisi(r, k)).length;
  const est = estOf(r);
  const compte = est === 'nr' || est === 'disp' || faits > 0;
  const autres = z.any - (compte ? 1 : 0);
  let etat: EtatEval;
  if (est === 'nr') etat = 'nr';
  else if (est === 'disp') etat = 'disp';
  else if (cles.length && faits === cles.length) etat = 'ok';
  else if (faits > 0) etat = 'part';
  else etat = autres > 0 ? 'miss' : 'wait';
  return { etat, faits, lignes: cles.length };
}

/** The header's words when the default scale has one level. */
export function sansAcquisition(ref: Pick<EchelleRef, 'nom'>): string {
  return `acquisition non applicable : l'échelle par défaut${ref.nom ? ` « ${ref.nom} »` : ''} n'a qu'un niveau (Paramètres › Échelles d'évaluation)`;
}

const SANS_ACQUISITION_PALIER = 'évalué, acquisition non applicable avec une échelle d\'un seul niveau';

const FLECHE = (a: number, b: number) => (b > a ? '↗' : b < a ? '↘' : '→');

export function vueEleve(E: Contexte, st: EtatProg, p: Promotion, sem: string, today: string = isoToday()): VueEleve {
  const ref = echelleRef(E);
  const eleves = objets(p.liste).map((e) => ({ id: texte(e.id), nom: texte(e.nom) })).filter((e) => e.id);
  const base: VueEleve = {
    eleves, vide: null, el: null, position: 0, evals: [], resume: '', complete: 0, pct: 0, retards: null, retardVide: '',
    indicateurs: [], acquises: 0, entete: '', blocs: [],
  };
  if (!eleves.length) return { ...base, vide: `Aucun élève dans ${texte(p.nom)}. Ajoute-les dans Mon établissement › Promotions.` };
  const el = eleves.find((e) => e.id === st.el) ?? eleves[0]!;
  st.el = el.id;
  const fs = fichesDePromo(E, p).filter((f) => vide(f.annulee));
  // Each sheet's students, read once.
  const listes = new Map(fs.map((f) => [f, new Set(studentsOf(E, f).map((e) => e.id))] as const));
  const fsDe = (id: string) => fs.filter((f) => listes.get(f)!.has(id));
  const miennes = fsDe(el.id);

  // A. The semester's evaluations.
  const duSem = parDate(miennes.filter((f) => f.semestre === sem), dateOf);
  const evals: LigneEval[] = duSem.map((f) => {
    const z = saisieZelmo(E, f);
    const e = etatEval(E, f, el.id, z);
    const dates = [f.distribPrev ? `distribuée le ${jourMois(texte(f.distribPrev))}` : '', f.renduPrev ? ` · rendu le ${jourMois(texte(f.renduPrev))}` : '']
      .join('')
      .replace(/^ · /, '');
    return {
      id: f.id, titre: titreDe(f), dates, ...e,
      detail: e.etat === 'nr' || e.etat === 'disp' ? '—' : `${e.faits} / ${e.lignes} ligne${s(e.lignes)}`,
      promo: `Promo : ${z.full}/${z.tot} évalués`,
    };
  });
  const n = (k: EtatEval) => evals.filter((x) => x.etat === k).length;
  const complete = n('ok');
  const count = evals.length;
  const resume = `${complete} / ${count} évaluation${s(count)} du ${sem} complète${s(count)} pour cet élève`;
  const retards: { texte: string; gras: boolean }[] = [];
  if (n('part')) retards.push({ texte: `${n('part')} partielle${s(n('part'))}`, gras: false });
  if (n('nr')) retards.push({ texte: `${n('nr')} non rendu${s(n('nr'))}`, gras: true });
  if (n('disp')) retards.push({ texte: `${n('disp')} dispensé${n('disp') > 1 ? 'es' : 'e'}`, gras: false });
  if (n('miss')) retards.push({ texte: `${n('miss')} non évaluée${s(n('miss'))} alors que d'autres élèves l'ont été`, gras: true });
  if (n('wait')) retards.push({ texte: `${n('wait')} pas encore évaluée${s(n('wait'))} (pour personne)`, gras: false });
  const retardVide = count ? 'Rien en retard.' : `Aucune évaluation au ${sem} pour cet élève.`;

  // Hand-in indicators against the class average.
  const indicateurs: Indicateur[] = [];
  if (count) {
    const comptes = (id: string) => {
      const c = { rendu: 0, nr: 0, disp: 0, total: 0 };
      for (const f of fsDe(id)) {
        if (f.semestre !== sem) continue;
        c.total++;
        const est = estOf(resDe(f, id));
        if (est) c[est]++;
      }
      return c;
    };
    const tous = eleves.map((e) => comptes(e.id));
    const moi = comptes(el.id);
    const moyenne = (k: 'nr' | 'disp') => tous.reduce((a, c) => a + c[k], 0) / tous.length;
    const signe = (v: number, m: number) => (v >= m + 0.5 ? 'alerte' : v <= m - 0.5 ? 'bien' : null);
    indicateurs.push({ label: 'Rendus', valeur: `${moi.rendu} / ${moi.total}`, classe: null, signe: null });
    const mnr = moyenne('nr');
    indicateurs.push({ label: 'Non rendus', valeur: String(moi.nr), classe: `classe : ${uneDecimale(mnr)} en moyenne`, signe: signe(moi.nr, mnr) });
    const md = moyenne('disp');
    indicateurs.push({ label: `Dispensé${s(moi.disp)}`, valeur: String(moi.disp), classe: `classe : ${uneDecimale(md)} en moyenne`, signe: signe(moi.disp, md) });
  }

  // B. Acquisition up to the semester.
  const jusqua = rangSem(sem);
  const avant = (f: Fiche) => {
    const r = rangSem(texte(f.semestre));
    return r >= 0 && r <= jusqua;
  };
  const triees = parDate(fs.filter(avant), dateOf);
  // What a record takes from its sheet, read once per sheet.
  const lues = triees.map((f) => {
    const semF = texte(f.semestre);
    return { f, eleves: listes.get(f)!, lignes: [...codesParCle(f)], sem: semF, annee: anneeOf(semF), date: dateOf(f) };
  });
  // Each level a student has, in dateOf order: the code(s) of its line, and its sheet's reading.
  const parcourir = (id: string, sauterAbsents: boolean, voir: (codes: string[], v: number, x: (typeof lues)[number]) => void) => {
    for (const x of lues) {
      if (!x.eleves.has(id)) continue;
      const r = resDe(x.f, id);
      if (r === undefined) continue;
      if (sauterAbsents && ['nr', 'disp'].includes(estOf(r))) continue;
      for (const [cle, codes] of x.lignes) {
        const v = niveauRef(x.f, r, cle, ref);
        if (v !== undefined) voir(codes, v, x);
      }
    }
  };
  const miens = new Map<string, Enregistrement[]>();
  parcourir(el.id, false, (codes, v, x) => {
    const rec: Enregistrement = { sem: x.sem, niv: v, annee: x.annee, date: x.date, fiche: x.f.id };
    for (const code of codes) {
      const liste = miens.get(code);
      if (liste) liste.push(rec);
      else miens.set(code, [rec]);
    }
  });
  // The class: each student's latest level per competency, his "nr" and "disp" sheets left out.
  const classe = new Map<string, number[]>();
  for (const e of eleves) {
    const dernier = new Map<string, number>();
    parcourir(e.id, true, (codes, v) => {
      for (const code of codes) dernier.set(code, v);
    });
    for (const [code, niv] of dernier) {
      const liste = classe.get(code);
      if (liste) liste.push(niv);
      else classe.set(code, [niv]);
    }
  }
  const parCode = new Map<string, RefComp>();
  for (const c of E.REF.competences) if (!parCode.has(c.code)) parCode.set(c.code, c);
  const anneeSem = anneeOf(sem);
  const lignes: LigneAcq[] = [...miens].map(([code, traj]) => {
    const actuel = traj[traj.length - 1]!.niv;
    const atteints = traj.filter((r) => r.niv >= ref.thr).map((r) => r.annee);
    const palier = atteints.length ? Math.max(...atteints) : 0;
    const premier = traj[0]!.niv;
    const tendance = traj.length === 1
      ? '1 évaluation'
      : `${actuel > premier ? 'en progrès' : actuel < premier ? 'en recul' : 'stable'} sur ${traj.length} évaluations`;
    const niveauxClasse = classe.get(code) ?? [];
    let pos: LigneAcq['classe'] = null;
    // On a one-level scale every student stands at the same level: no position to give.
    if (ref.acquisition && niveauxClasse.length >= 2) {
      const moy = arrondi(niveauxClasse.reduce((a, b) => a + b, 0) / niveauxClasse.length);
      pos = {
        texte: `Classe : en moyenne « ${ref.LV[moy] ?? ''} » (${niveauxClasse.length} élèves)`,
        position: actuel > moy ? '▲ au-dessus' : actuel < moy ? '▼ en dessous' : '= dans la moyenne',
      };
    }
    const paliers = [1, 2, 3].map((annee) => {
      const deLAnnee = traj.filter((r) => r.annee === annee);
      const etat = deLAnnee.some((r) => r.niv >= ref.thr) ? 'atteint' : deLAnnee.length ? 'vu' : annee > anneeSem ? 'futur' : 'non';
      const mot = { atteint: 'atteint', vu: ref.acquisition ? 'évalué, maîtrise pas encore suffisante' : SANS_ACQUISITION_PALIER, futur: 'année à venir', non: 'pas encore évalué cette année' }[etat];
      const label = dnPalier(E.REF, annee);
      return { annee, etat, label, titre: `${label} (année ${annee}) : ${mot}` } as const;
    });
    const c = parCode.get(code);
    return {
      code, libelle: texte(c?.libelle).trim() || code, bloc: texte(c?.bloc), actuel, acquise: actuel >= ref.thr, palier,
      trajectoire: traj, fleches: traj.slice(1).map((r, i) => FLECHE(traj[i]!.niv, r.niv)), tendance, classe: pos, paliers,
    };
  });
  const blocs = trierBlocs(lignes.map((l) => l.bloc)).map((num) => ({
    num, titre: enteteBloc(E.REF, num), lignes: lignes.filter((l) => l.bloc === num).sort((a, b) => NATUREL.compare(a.code, b.code)),
  }));
  const acquises = lignes.filter((l) => l.acquise).length;
  let entete: string;
  if (ref.acquisition) {
    entete = `${acquises} / ${lignes.length} acquises (dernier niveau ≥ « ${ref.LV[ref.thr]} »), jusqu'au ${sem}`;
    if (E.MOD.dn) {
      entete += ` · niveaux DN MADE : ${[1, 2, 3].map((a) => `${lignes.filter((l) => l.palier === a).length} ${dnPalier(E.REF, a)}`).join(', ')}`;
    }
  } else {
    // A single level cannot tell acquired from not: saying "n / n acquises" would be untrue.
    const n = lignes.length;
    entete = `${n} compétence${s(n)} évaluée${s(n)} jusqu'au ${sem} · ${sansAcquisition(ref)}`;
  }
  return {
    ...base, el, position: eleves.indexOf(el) + 1, evals, resume, complete, pct: count ? arrondi((complete / count) * 100) : 0,
    retards: retards.length ? retards : null, retardVide, indicateurs, acquises, entete, blocs,
  };
}

export const PAS_DE_NIVEAU = 'Pas encore de niveau saisi pour cet élève.';

export function aideEleve(dn: boolean): string {
  const debut = 'Pour un élève : les évaluations du semestre et ce qu\'il y a obtenu, comparé au reste de la promotion — « Non évalué » signale une évaluation où les autres élèves ont déjà été saisis mais pas lui. « Non rendu » et « Dispensé » se renseignent dans l\'évaluation elle-même (étape Élèves) et comptent comme traités. En dessous, toutes les compétences sur lesquelles il a été évalué jusqu\'à ce semestre, avec l\'évolution de son niveau de maîtrise d\'une évaluation à l\'autre';
  return dn
    ? `${debut} et sa progression dans les niveaux DN MADE : Initié (année 1) → Guidé (année 2) → Autonome (année 3), chaque niveau étant atteint dès qu'il est évalué avec une maîtrise suffisante dans l'année correspondante.`
    : `${debut}.`;
}
