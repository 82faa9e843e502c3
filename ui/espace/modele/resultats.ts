// Results of the students on a sheet: the result record and its repair (`resOf`), the gauge's bands
// and its mapping between percentage and level (`pctBounds`, `pctLvl`, `pctSnap`, `pctOf`), its
// keyboard steps, the hand-in statuses (`setEst`, `estOf`) and the counts derived from results.
import { isoToday } from './calendrier';
import { studentsOf } from './eleves-fiche';
import { lignesOf } from './formulation';
import { niveauSaisi } from './statuts';
import type { Espace, Fiche } from './types';
import { estObjet, texte, vide } from './valeurs';

export interface Resultat {
  n: Record<string, number | null | ''>;
  p: Record<string, number>;
  obs: Record<string, string>;
  appr: string;
  rendu?: string;
  nr?: string;
  disp?: string;
  rest?: string;
  [autre: string]: unknown;
}

export type Est = 'rendu' | 'nr' | 'disp' | '';

type Contexte = Pick<Espace, 'DATA' | 'promos' | 'MOD'>;

/** Repairs a stored level: whole part of a number, negatives to 0; what names no level is dropped. */
function reparerNiveau(v: unknown): number | null | '' | undefined {
  if (v === null || v === '') return v;
  const x = typeof v === 'number' ? v : typeof v === 'string' ? Number(v) : Number.NaN;
  if (!Number.isFinite(x)) return undefined;
  return Math.max(0, Math.trunc(x));
}

/** Brings one stored result to the current shape, in place. */
export function reparerResultat(r: Record<string, unknown>): Resultat {
  const n = estObjet(r.n) ? r.n : {};
  for (const k of Object.keys(n)) {
    const v = reparerNiveau(n[k]);
    if (v === undefined) delete n[k];
    else n[k] = v;
  }
  r.n = n;
  if (!estObjet(r.p)) r.p = {};
  if (!estObjet(r.obs)) r.obs = {};
  if (typeof r.appr !== 'string') r.appr = texte(r.appr);
  return r as Resultat;
}

/** The student's result on the sheet, created empty when absent, repaired when incomplete. */
export function resOf(f: Fiche, id: string): Resultat {
  if (!estObjet(f.res)) f.res = {};
  const r = f.res[id];
  if (!estObjet(r)) {
    const neuf: Resultat = { n: {}, p: {}, obs: {}, appr: '' };
    f.res[id] = neuf;
    return neuf;
  }
  return reparerResultat(r);
}

/** Reads a result without creating it. */
function lu(f: Fiche, id: string): Record<string, unknown> | undefined {
  const r = estObjet(f.res) ? f.res[id] : undefined;
  return estObjet(r) ? r : undefined;
}

// ——— The gauge ———

/** The N + 1 bounds of the N bands on 0..100: extreme levels 60/N wide, middle ones sharing the rest. */
export function pctBounds(n: number): number[] {
  const N = Math.max(1, Math.trunc(n));
  if (N === 1) return [0, 100];
  if (N === 2) return [0, 50, 100];
  const t = [0];
  for (let i = 1; i < N; i++) t.push(60 / N + ((i - 1) * (100 - 120 / N)) / (N - 2));
  t.push(100);
  return t;
}

const EPS = 1e-9;

/** The bounds read by the rules below, computed once per number of levels (never handed out). */
const BORNES = new Map<number, readonly number[]>();
function bornes(n: number): readonly number[] {
  let t = BORNES.get(n);
  if (!t) {
    t = pctBounds(n);
    if (BORNES.size < 64) BORNES.set(n, t);
  }
  return t;
}

/** The level of a percentage: the highest i ≥ 1 whose lower bound it reaches, else 0. */
export function pctLvl(p: number, n: number): number {
  const t = bornes(n);
  for (let i = t.length - 2; i >= 1; i--) if (p >= t[i]! - EPS) return i;
  return 0;
}

/**
 * Where a released value settles: 0 in the first band, 100 in the last, else a whole number of the
 * same band (rounding never crosses a bound that is not a whole number). A single level is 100.
 */
export function pctSnap(p: number, n: number): number {
  const N = Math.max(1, Math.trunc(n));
  if (N === 1) return 100;
  const t = bornes(N);
  if (p < t[1]! - EPS) return 0;
  if (p >= t[N - 1]! - EPS) return 100;
  const niv = pctLvl(p, N);
  const r = Math.round(p);
  if (pctLvl(r, N) === niv) return r;
  return r < p ? Math.ceil(p) : Math.floor(p);
}

/** The sheet's number of levels. */
export function nbNiveaux(f: Pick<Fiche, 'niveaux'>): number {
  return Math.max(1, Array.isArray(f.niveaux) ? f.niveaux.length : 0);
}

/** The stored level of a line, within the scale, or undefined when none is entered. */
export function niveauOf(r: unknown, cle: string, n: number): number | undefined {
  if (!niveauSaisi(r, cle)) return undefined;
  const v = reparerNiveau((r as Resultat).n[cle]);
  return typeof v === 'number' ? Math.min(v, Math.max(0, n - 1)) : undefined;
}

/**
 * The gauge's position: none without a level; the stored percentage when it lies in the level's band;
 * else 0 for the lowest level, 100 for the highest, the middle of the band for the others.
 */
export function pctOf(r: unknown, cle: string, n: number): number | undefined {
  const niv = niveauOf(r, cle, n);
  if (niv === undefined) return undefined;
  const p = (r as Resultat).p?.[cle];
  if (typeof p === 'number' && p >= 0 && p <= 100 && pctLvl(p, n) === niv) return p;
  if (niv === n - 1) return 100;
  if (niv === 0) return 0;
  const t = bornes(n);
  return Math.round((t[niv]! + t[niv + 1]!) / 2);
}

/** The label of a percentage's level, or "—". */
export function pctTxt(p: number | undefined, niveaux: readonly string[]): string {
  if (p === undefined) return '—';
  return niveaux[pctLvl(p, Math.max(1, niveaux.length))] ?? '—';
}

export type Touche = 'ArrowRight' | 'ArrowUp' | 'ArrowLeft' | 'ArrowDown' | 'Home' | 'End' | 'Delete' | 'Backspace' | 'PageUp' | 'PageDown';

/**
 * A key on the gauge: the new value (null clears), or undefined for a key the gauge does not use.
 * Steps of 1, 10 with Shift; up from 0 jumps to the second band, down from 100 to just below the last.
 */
export function pasClavier(p: number | undefined, n: number, touche: string, maj = false): number | null | undefined {
  const pas = maj ? 10 : 1;
  const t = bornes(n);
  const N = t.length - 1;
  let v: number;
  switch (touche) {
    case 'ArrowRight':
    case 'ArrowUp':
      if (p === undefined) v = 0;
      else if (p === 0) v = t[1]!;
      else v = p + pas;
      break;
    case 'ArrowLeft':
    case 'ArrowDown':
      if (p === undefined) v = 0;
      else if (p === 100 && N > 1) v = t[N - 1]! - pas;
      else v = p - pas;
      break;
    case 'Home':
      v = 0;
      break;
    case 'End':
      v = 100;
      break;
    case 'Delete':
    case 'Backspace':
      return null;
    default:
      return undefined;
  }
  return pctSnap(Math.min(100, Math.max(0, v)), n);
}

/** A pointer's position on the bar, as a percentage (clamped, not yet settled). */
export function pctPointeur(x: number, gauche: number, largeur: number): number {
  if (!(largeur > 0)) return 0;
  return Math.min(100, Math.max(0, ((x - gauche) / largeur) * 100));
}

// ——— Entering ———

/** Sets or clears (null) a line's level from a percentage. An entered level means the work was handed in. */
export function setPct(f: Fiche, id: string, cle: string, p: number | null | undefined, aujourdhui: string = isoToday()): void {
  const r = resOf(f, id);
  if (p == null) {
    delete r.n[cle];
    delete r.p[cle];
    return;
  }
  const n = nbNiveaux(f);
  r.n[cle] = pctLvl(p, n);
  r.p[cle] = p;
  if (vide(r.rendu)) r.rendu = aujourdhui;
  delete r.nr;
  delete r.disp;
}

/** A level is entered on some line. */
export function hasSaisie(r: unknown): boolean {
  if (!estObjet(r) || !estObjet(r.n)) return false;
  return Object.keys(r.n).some((k) => niveauSaisi(r, k));
}

/** The hand-in status: "nr", else "disp", else "rendu" (handed in or levels entered), else blank. */
export function estOf(r: unknown): Est {
  if (!estObjet(r)) return '';
  if (!vide(r.nr)) return 'nr';
  if (!vide(r.disp)) return 'disp';
  if (!vide(r.rendu) || hasSaisie(r)) return 'rendu';
  return '';
}

export const EST_LBL: Readonly<Record<Est, string>> = { '': '—', rendu: 'Rendu', nr: 'Non rendu', disp: 'Dispensé' };

/** What "Non rendu" or "Dispensé" would erase: levels, observations or the appreciation. */
export function saisieAEffacer(r: unknown): boolean {
  if (!estObjet(r)) return false;
  if (hasSaisie(r)) return true;
  if (estObjet(r.obs) && Object.values(r.obs).some((o) => texte(o).trim() !== '')) return true;
  return texte(r.appr).trim() !== '';
}

/**
 * Sets the hand-in status; "nr" and "disp" empty the student's levels, observations and appreciation
 * (the view asks first when there is any). Returns the report to give, or ''.
 */
export function setEst(f: Fiche, id: string, est: Est, aujourdhui: string = isoToday()): string {
  const r = resOf(f, id);
  delete r.nr;
  delete r.disp;
  delete r.rendu;
  if (est === 'rendu') r.rendu = aujourdhui;
  else if (est === 'nr' || est === 'disp') {
    const efface = saisieAEffacer(r);
    r[est] = aujourdhui;
    r.n = {};
    r.p = {};
    r.obs = {};
    r.appr = '';
    if (efface) return 'Niveaux, observations et appréciation de l\'élève effacés.';
  } else if (hasSaisie(r)) {
    r.rendu = aujourdhui;
    return 'Des niveaux sont saisis pour cet élève : il reste « Rendu ».';
  }
  return '';
}

/** "Restitué": ticking dates the hand-back today, unticking removes it. */
export function setRest(f: Fiche, id: string, restitue: boolean, aujourdhui: string = isoToday()): void {
  const r = resOf(f, id);
  if (restitue) r.rest = aujourdhui;
  else delete r.rest;
}

// ——— Counts ———

function clesDe(f: Fiche): string[] {
  return [...new Set(lignesOf(f).map((l) => l.cle))];
}

/** Students of the sheet whose hand-in status is blank (0 without the module Élèves). */
export function rendusManquants(E: Contexte, f: Fiche): number {
  if (!E.MOD.eleves) return 0;
  return studentsOf(E, f).filter((e) => estOf(lu(f, e.id)) === '').length;
}

/** A student's lines with a level entered, and the number of lines. */
export function eleveDone(f: Fiche, id: string): { faits: number; lignes: number } {
  const cles = clesDe(f);
  const r = lu(f, id);
  return { faits: cles.filter((k) => niveauSaisi(r, k)).length, lignes: cles.length };
}

/** A stored result holding anything individual: a level, an observation, an appreciation or a hand-back. */
export function resultatIndividuel(r: unknown): boolean {
  return saisieAEffacer(r) || (estObjet(r) && !vide(r.rest));
}

export function nbIndiv(f: Fiche): number {
  const res = estObjet(f.res) ? f.res : {};
  return Object.values(res).filter(resultatIndividuel).length;
}

/** Students neither "nr" nor "disp" without a level on every line (all of them when the sheet has no line). */
export function elevesNonFinis(E: Contexte, f: Fiche): { id: string; nom: string }[] {
  const cles = clesDe(f);
  return studentsOf(E, f).filter((e) => {
    const r = lu(f, e.id);
    const est = estOf(r);
    if (est === 'nr' || est === 'disp') return false;
    return !cles.length || cles.some((k) => !niveauSaisi(r, k));
  });
}

const s = (n: number) => (n > 1 ? 's' : '');

/** Step 4's header: "11 / 14 élèves évalués · 1 commencé · 4 lignes". */
export function compteEleves(st: { eleves: number; lignes: number; faits: number; partiels: number }): string {
  let t = `${st.faits} / ${st.eleves} élève${s(st.eleves)} évalué${s(st.eleves)}`;
  if (st.partiels) t += ` · ${st.partiels} commencé${s(st.partiels)}`;
  return `${t} · ${st.lignes} ligne${s(st.lignes)}`;
}

/** The hint under step 4; `disparue`: the name of the sheet's promotion when it has been removed. */
export function aideEtapeEleves(st: { eleves: number; lignes: number; faits: number }, disparue = ''): string {
  if (!st.eleves && disparue) {
    return `La promotion ${disparue} a été supprimée de Mon établissement : les résultats de ses élèves restent enregistrés dans cette évaluation, `
      + 'et réapparaissent si elle est rétablie (Mon établissement › Promotions, tant que ZELMO reste ouvert).';
  }
  if (!st.eleves) return 'Aucun élève. Choisis une promotion à l\'étape 1, ou saisis une liste de noms, puis reviens ici pour évaluer chacun.';
  if (!st.lignes) return 'Aucune ligne à évaluer : reviens à l\'étape 2 pour choisir des compétences.';
  if (st.faits === st.eleves) return 'Tout le monde est évalué — le Word par élève et l\'Excel de la promo se génèrent depuis « Mes évaluations ».';
  return 'Les résultats sont enregistrés avec l\'évaluation ; les documents se génèrent depuis « Mes évaluations ».';
}

/** Any level stored on the sheet, for any student past or present: the scale is then locked. */
export function niveauxDejaSaisis(f: Pick<Fiche, 'res'>): boolean {
  const res = estObjet(f.res) ? f.res : {};
  return Object.values(res).some((r) => hasSaisie(r));
}
