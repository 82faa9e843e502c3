// The status of a saved sheet, derived each time it is read, never stored (`statutOf`): from its
// cancellation, its hand-backs, its follow-up dates, its planned dates and the results entered.
import { isoToday } from './calendrier';
import { studentsOf } from './eleves-fiche';
import { lignesOf } from './formulation';
import type { Espace, Fiche } from './types';
import { estObjet, texte, textes, vide } from './valeurs';

export type Statut = 'annulee' | 'prep' | 'distrib' | 'rendu' | 'evalcours' | 'eval' | 'restpart' | 'restit';

export const ST_RANK: Readonly<Record<Statut, number>> = {
  annulee: -1, prep: 0, distrib: 1, rendu: 1, evalcours: 2, eval: 3, restpart: 4, restit: 5,
};

export const ST_LBL: Readonly<Record<Statut, string>> = {
  annulee: 'Annulée',
  prep: 'Préparée',
  distrib: 'Distribuée',
  rendu: 'Rendus à évaluer',
  evalcours: 'Évaluation en cours',
  eval: 'Évaluée',
  restpart: 'Restituée en partie',
  restit: 'Restituée',
};

type Contexte = Pick<Espace, 'DATA' | 'promos' | 'MOD'>;

function suivi(f: Fiche): Record<string, unknown> {
  return estObjet(f.suivi) ? f.suivi : {};
}

function date(v: unknown): string {
  return vide(v) ? '' : texte(v);
}

/** A level is entered on a line: a value that is neither null nor empty. */
export function niveauSaisi(r: unknown, cle: string): boolean {
  const n = estObjet(r) && estObjet(r.n) ? r.n[cle] : undefined;
  return n != null && n !== '';
}

/** The sheet's promotion names: `classes`, else `classe`, blanks dropped. */
export function promosNomsOf(f: Fiche): string[] {
  const noms = textes(f.classes).length ? textes(f.classes) : [texte(f.classe)];
  return noms.map((n) => n.trim()).filter(Boolean);
}

/** Results entered in the application: students with something entered (`any`), finished (`full`), and in all (`tot`). */
export function saisieZelmo(E: Contexte, f: Fiche): { any: number; full: number; tot: number } {
  const eleves = studentsOf(E, f);
  const cles = [...new Set(lignesOf(f).map((l) => l.cle))];
  const res = estObjet(f.res) ? f.res : {};
  let any = 0;
  let full = 0;
  for (const e of eleves) {
    const r = res[e.id];
    const absent = estObjet(r) && (!vide(r.nr) || !vide(r.disp));
    const saisis = cles.filter((k) => niveauSaisi(r, k)).length;
    if (absent || saisis > 0) any++;
    if (absent || (cles.length > 0 && saisis === cles.length)) full++;
  }
  return { any, full, tot: eleves.length };
}

/** With the module Élèves, the sheet's students handed back, and their number; else 0 of 0. */
export function restEleves(E: Contexte, f: Fiche): { n: number; tot: number } {
  if (!E.MOD.eleves) return { n: 0, tot: 0 };
  const eleves = studentsOf(E, f);
  const res = estObjet(f.res) ? f.res : {};
  const n = eleves.filter((e) => {
    const r = res[e.id];
    return estObjet(r) && !vide(r.rest);
  }).length;
  return { n, tot: eleves.length };
}

/** The status of a sheet, first rule that applies; `t` is today. */
export function statutOf(E: Contexte, f: Fiche, t: string = isoToday()): Statut {
  const s = suivi(f);
  if (!vide(f.annulee)) return 'annulee';
  const noms = promosNomsOf(f);
  const restit = estObjet(f.restit) ? f.restit : {};
  const nr = noms.filter((n) => !vide(restit[n])).length;
  const re = restEleves(E, f);
  if (date(s.restitue) || (noms.length > 0 && nr === noms.length) || (re.tot > 0 && re.n === re.tot)) return 'restit';
  if (nr > 0 || re.n > 0) return 'restpart';
  const z = E.MOD.eleves ? saisieZelmo(E, f) : { any: 0, full: 0, tot: 0 };
  if (date(s.evalue) || (E.MOD.eleves && z.tot > 0 && z.full === z.tot)) return 'eval';
  if (date(s.evalDebut) || (E.MOD.eleves && z.any > 0) || (!E.MOD.eleves && date(s.exporte))) return 'evalcours';
  const butoir = date(f.renduPrev) || date(s.butoir);
  if (date(s.rendu) || (butoir && butoir <= t)) return 'rendu';
  const distrib = date(f.distribPrev);
  if (date(s.distrib) || (distrib && distrib <= t)) return 'distrib';
  return 'prep';
}

/** The sheet counts as evaluated from the status "Évaluée" on. */
export function evalueeF(E: Contexte, f: Fiche, t: string = isoToday()): boolean {
  return ST_RANK[statutOf(E, f, t)] >= 3;
}

/** Students, lines, students with a level on every line (`faits`, the sheet having lines) and on some lines only (`partiels`). */
export function evalStats(E: Contexte, f: Fiche): { eleves: number; lignes: number; faits: number; partiels: number } {
  const eleves = studentsOf(E, f);
  const cles = [...new Set(lignesOf(f).map((l) => l.cle))];
  const res = estObjet(f.res) ? f.res : {};
  let faits = 0;
  let partiels = 0;
  for (const e of eleves) {
    const n = cles.filter((k) => niveauSaisi(res[e.id], k)).length;
    if (cles.length && n === cles.length) faits++;
    else if (n > 0) partiels++;
  }
  return { eleves: eleves.length, lignes: cles.length, faits, partiels };
}
