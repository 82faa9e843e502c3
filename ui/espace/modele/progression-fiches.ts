// A promotion's saved sheets as "Progression" reads them: which sheets, their order by date, the
// line keys each carries per competency code, a student's record, and the framework's blocks.
import { cleOne, cleOp } from './formulation';
import { blocName } from './referentiel';
import { promosOfF } from './suivi';
import type { Espace, Fiche, Promotion, Referentiel } from './types';
import { estObjet, objets, texte, vide } from './valeurs';

/** The date that orders a student's sheets: the planned hand-out, else the follow-up's, else the sheet's date. */
export function dateOf(f: Fiche): string {
  const sv = estObjet(f.suivi) ? f.suivi : {};
  if (!vide(f.distribPrev)) return texte(f.distribPrev);
  if (!vide(sv.distrib)) return texte(sv.distrib);
  return texte(f.date);
}

/** Sorted copy, ascending by a date text (stable: equal dates keep their order). */
export function parDate(fiches: readonly Fiche[], date: (f: Fiche) => string): Fiche[] {
  return fiches.map((f, i) => ({ f, i, d: date(f) })).sort((a, b) => (a.d < b.d ? -1 : a.d > b.d ? 1 : a.i - b.i)).map((x) => x.f);
}

/** The saved sheets of a promotion: naming it in `classes` or by `promoId` (cancelled ones included). */
export function fichesDePromo(E: Pick<Espace, 'DATA' | 'promos' | 'fiches'>, p: Promotion): Fiche[] {
  return E.fiches.filter((f) => promosOfF(E, f).includes(p));
}

/** Per competency code of a sheet, the line keys under which it holds it: its grouping's, or its own. */
export function clesParCodeDe(f: Fiche): Map<unknown, string[]> {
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
export function codesParCle(f: Fiche): Map<string, string[]> {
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

/** A student's record on a sheet, or undefined. */
export function resDe(f: Fiche, id: string): unknown {
  return estObjet(f.res) ? f.res[id] : undefined;
}

const numBloc = (num: string) => {
  const n = Number.parseFloat(num);
  return Number.isFinite(n) ? n : Number.POSITIVE_INFINITY;
};

/** Block numbers in numeric order. */
export function trierBlocs(nums: Iterable<string>): string[] {
  return [...new Set(nums)].sort((a, b) => numBloc(a) - numBloc(b) || a.localeCompare(b));
}

export function enteteBloc(REF: Referentiel, num: string): string {
  return num === '' ? 'Hors référentiel' : `${num} - ${blocName(REF, num)}`;
}

/** A sheet's title as listed, "Sans titre" when empty. */
export const titreDe = (f: Fiche) => texte(f.titre).trim() || 'Sans titre';
