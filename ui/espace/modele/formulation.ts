// The lines of a sheet (step 3 "Formulation"): a grouping of items or a single item, their keys
// (under which results are stored), titles and deliverables, and the edits that join and separate
// them (`attachTo`, `detachCode`, `linkSelection`, `delier`), each followed by `cleanOps`. Joining or
// separating lines never touches `res`: what such an edit would hide is measured beforehand
// (`resultatsMasques`) so that the editor can say so before doing it.
import { cleanOps } from './fiche';
import { uid } from './identifiants';
import type { Fiche, Item, Referentiel, Regroupement } from './types';
import { estObjet, texte, textes, vide } from './valeurs';

export type Ligne =
  | { kind: 'op'; cle: string; op: Regroupement; rang: number; items: Item[] }
  | { kind: 'one'; cle: string; item: Item };

/** Line key of a grouping, or of a single competency. */
export const cleOp = (id: string) => `op:${id}`;
export const cleOne = (code: string) => `one:${code}`;

export function ligKey(l: Ligne): string {
  return l.cle;
}

/** The lines: one per grouping having items, in the order of `ops`; then one per item without (existing) grouping. */
export function lignesOf(f: Pick<Fiche, 'items' | 'ops'>): Ligne[] {
  const ops = new Map(f.ops.map((o, i) => [o.id, { o, i }] as const));
  const membres = new Map<string, Item[]>();
  const seuls: Item[] = [];
  for (const it of f.items) {
    if (!vide(it.op) && ops.has(it.op)) membres.set(it.op, [...(membres.get(it.op) ?? []), it]);
    else seuls.push(it);
  }
  const lignes: Ligne[] = [];
  f.ops.forEach((op, i) => {
    const items = membres.get(op.id);
    if (items?.length) lignes.push({ kind: 'op', cle: cleOp(op.id), op, rang: i + 1, items });
  });
  for (const item of seuls) lignes.push({ kind: 'one', cle: cleOne(item.code), item });
  return lignes;
}

/** The key of the line that carries a competency. */
export function cleDeCode(f: Pick<Fiche, 'items' | 'ops'>, code: string): string | undefined {
  const it = f.items.find((x) => x.code === code);
  if (!it) return undefined;
  return !vide(it.op) && f.ops.some((o) => o.id === it.op) ? cleOp(it.op) : cleOne(code);
}

/** The grouping of an item, when it has one. */
export function opDe(f: Pick<Fiche, 'ops'>, it: Item): Regroupement | undefined {
  return vide(it.op) ? undefined : f.ops.find((o) => o.id === it.op);
}

export function ligneDe(f: Pick<Fiche, 'items' | 'ops'>, cle: string): Ligne | undefined {
  return lignesOf(f).find((l) => l.cle === cle);
}

/** The line's title: a grouping's codes and formulation, a single item's code and formulation (else the framework's wording). */
export function ligTitre(l: Ligne, ref: Pick<Referentiel, 'competences'>): string {
  if (l.kind === 'op') {
    const codes = l.items.map((it) => it.code).join(' + ');
    return `${codes} · ${texte(l.op.libelle).trim() || '(compétence opérationnelle à formuler)'}`;
  }
  const libelle = texte(l.item.libelle).trim() || texte(ref.competences.find((c) => c.code === l.item.code)?.libelle).trim();
  return libelle ? `${l.item.code} · ${libelle}` : l.item.code;
}

function unir(cible: string[], ajout: unknown): void {
  for (const l of textes(ajout)) if (!cible.includes(l)) cible.push(l);
}

function listeLivrables(porteur: Item | Regroupement): string[] {
  if (!Array.isArray(porteur.livrables)) porteur.livrables = [];
  return porteur.livrables;
}

/**
 * Joins the item of a code to a line. Onto a grouping, the item points to it and brings its
 * deliverables; onto another single item, a new grouping takes that item's formulation and both
 * items' deliverables. Returns whether anything changed.
 */
export function attachTo(f: Fiche, cle: string, code: string): boolean {
  const it = f.items.find((x) => x.code === code);
  if (!it) return false;
  if (cle.startsWith('op:')) {
    const op = f.ops.find((o) => o.id === cle.slice(3));
    if (!op || it.op === op.id) return false;
    it.op = op.id;
    unir(listeLivrables(op), it.livrables);
  } else if (cle.startsWith('one:')) {
    const cible = f.items.find((x) => x.code === cle.slice(4));
    if (!cible || cible === it) return false;
    const opCible = opDe(f, cible);
    if (opCible) return attachTo(f, cleOp(opCible.id), code);
    const op: Regroupement = { id: uid(), libelle: texte(cible.libelle), critere: texte(cible.critere), livrables: [] };
    unir(op.livrables, cible.livrables);
    unir(op.livrables, it.livrables);
    f.ops.push(op);
    cible.op = op.id;
    it.op = op.id;
  } else {
    return false;
  }
  cleanOps(f);
  return true;
}

/** The item leaves its grouping, taking the grouping's deliverables with its own. */
export function detachCode(f: Fiche, code: string): boolean {
  const it = f.items.find((x) => x.code === code);
  const op = it && opDe(f, it);
  if (!it || vide(it.op)) return false;
  if (op) unir(listeLivrables(it), op.livrables);
  it.op = '';
  cleanOps(f);
  return true;
}

/**
 * "Lier les lignes cochées": the first ticked grouping (in line order) receives the items of the
 * other ticked groupings (and their deliverables, and their formulation while its own is empty),
 * else a new empty grouping is appended; each ticked single item joins it, bringing its deliverables
 * and, while the grouping has none, its formulation. Returns the grouping's id, or null when fewer
 * than two lines are ticked.
 */
export function linkSelection(f: Fiche, sel: Iterable<string>): string | null {
  const cochees = new Set(sel);
  const lignes = lignesOf(f).filter((l) => cochees.has(l.cle));
  if (lignes.length < 2) return null;
  const groupes = lignes.filter((l): l is Extract<Ligne, { kind: 'op' }> => l.kind === 'op');
  let op: Regroupement;
  if (groupes.length) {
    op = groupes[0]!.op;
    for (const g of groupes.slice(1)) {
      for (const it of g.items) it.op = op.id;
      unir(listeLivrables(op), g.op.livrables);
      if (vide(op.libelle) && !vide(g.op.libelle)) op.libelle = texte(g.op.libelle);
      f.ops = f.ops.filter((o) => o !== g.op);
    }
  } else {
    op = { id: uid(), libelle: '', livrables: [] };
    f.ops.push(op);
  }
  for (const l of lignes) {
    if (l.kind !== 'one') continue;
    l.item.op = op.id;
    unir(listeLivrables(op), l.item.livrables);
    if (vide(op.libelle) && !vide(l.item.libelle)) op.libelle = texte(l.item.libelle);
  }
  cleanOps(f);
  return op.id;
}

/** "Délier": every item of the grouping becomes single with the grouping's deliverables; the grouping goes. */
export function delier(f: Fiche, opId: string): boolean {
  const op = f.ops.find((o) => o.id === opId);
  if (!op) return false;
  for (const it of f.items) {
    if (it.op !== opId) continue;
    unir(listeLivrables(it), op.livrables);
    it.op = '';
  }
  f.ops = f.ops.filter((o) => o !== op);
  cleanOps(f);
  return true;
}

/** What holds a line's own deliverables and formulation: the grouping, or the single item. */
export function porteurDe(f: Pick<Fiche, 'items' | 'ops'>, cle: string): Item | Regroupement | undefined {
  if (cle.startsWith('op:')) return f.ops.find((o) => o.id === cle.slice(3));
  if (cle.startsWith('one:')) {
    const it = f.items.find((x) => x.code === cle.slice(4));
    return it && !opDe(f, it) ? it : undefined;
  }
  return undefined;
}

/** Adds one of the sheet's deliverables to a line that lacks it. */
export function addLivrTo(f: Fiche, cle: string, livrable: string): boolean {
  const p = porteurDe(f, cle);
  if (!p || !textes(f.livrables).includes(livrable)) return false;
  const l = listeLivrables(p);
  if (l.includes(livrable)) return false;
  l.push(livrable);
  return true;
}

export function removeLivrFrom(f: Fiche, cle: string, livrable: string): boolean {
  const p = porteurDe(f, cle);
  if (!p) return false;
  const l = listeLivrables(p);
  if (!l.includes(livrable)) return false;
  p.livrables = l.filter((x) => x !== livrable);
  return true;
}

/** The line's formulation field, written at each keystroke. */
export function setLibelle(f: Fiche, cle: string, libelle: string): void {
  const p = porteurDe(f, cle);
  if (p) p.libelle = libelle;
}

/** A student has a result on a line: a level, a percentage or an observation under its key. */
function aResultat(r: unknown, cle: string): boolean {
  if (!estObjet(r)) return false;
  const n = estObjet(r.n) ? r.n[cle] : undefined;
  const p = estObjet(r.p) ? r.p[cle] : undefined;
  const obs = estObjet(r.obs) ? r.obs[cle] : undefined;
  return (n != null && n !== '') || (p != null && p !== '') || !vide(obs);
}

/** The students (stored results) having something under one of these line keys. */
export function elevesAvecResultats(f: Pick<Fiche, 'res'>, cles: readonly string[]): number {
  if (!cles.length || !estObjet(f.res)) return 0;
  return Object.values(f.res).filter((r) => cles.some((k) => aResultat(r, k))).length;
}

/**
 * What an edit of the lines would hide: the line keys it would make disappear, and how many
 * students have results under them. The edit is tried on a copy; the sheet is not touched.
 */
export function resultatsMasques(f: Fiche, edition: (copie: Fiche) => unknown): { cles: string[]; eleves: number } {
  const avant = lignesOf(f).map((l) => l.cle);
  const copie = { ...f, items: structuredClone(f.items), ops: structuredClone(f.ops) } as Fiche;
  edition(copie);
  const apres = new Set(lignesOf(copie).map((l) => l.cle));
  const cles = avant.filter((k) => !apres.has(k));
  return { cles, eleves: elevesAvecResultats(f, cles) };
}

/** The vocabulary's name of the formulation field: the stored text trimmed, else "Critère observable". */
export function critLabel(prefs: { critLabel?: unknown }): string {
  return texte(prefs.critLabel).trim() || 'Critère observable';
}

/** The step's summary in the stepper. */
export function resumeFormulation(f: Pick<Fiche, 'items' | 'ops'>): string {
  const lignes = lignesOf(f);
  if (!lignes.length) return 'rien à formuler';
  const s = (n: number) => (n > 1 ? 's' : '');
  const groupes = lignes.filter((l) => l.kind === 'op').length;
  const formulees = lignes.filter((l) => !vide(l.kind === 'op' ? l.op.libelle : l.item.libelle)).length;
  return `${lignes.length} ligne${s(lignes.length)} · ${groupes} regroupement${s(groupes)} · ${formulees} formulée${s(formulees)}`;
}
