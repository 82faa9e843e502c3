// Reading untyped stored values: what counts as a record, lists of records, text, comparison keys,
// lines of a free list and deep copies. Stored JSON is never trusted to have the current shape.
import { normaliserComparaison } from '../../socle/noms';

/** A value read from storage whose shape is not known yet. */
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export type Brut = Record<string, any>;

export function estObjet(v: unknown): v is Brut {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

/** The record elements of a stored list (anything else is dropped); an absent list is empty. */
export function objets<T = Brut>(v: unknown): T[] {
  return Array.isArray(v) ? (v.filter(estObjet) as T[]) : [];
}

/** Text of a stored value: null and undefined become empty. */
export function texte(v: unknown): string {
  return v == null ? '' : String(v);
}

/** Blank: empty or white space only. */
export function vide(v: unknown): boolean {
  return texte(v).trim() === '';
}

/** Comparison key of a name or code: lower case, accents removed, trimmed (inner spacing kept). */
export function normaliser(v: unknown): string {
  return normaliserComparaison(v, 'rogner');
}

/** The non-blank lines of a free list, trimmed. */
export function lignes(v: unknown): string[] {
  return texte(v)
    .split(/\r\n|\r|\n/)
    .map((l) => l.trim())
    .filter((l) => l !== '');
}

export function copie<T>(v: T): T {
  return structuredClone(v);
}

/** The strings of a stored list (anything else is dropped). */
export function textes(v: unknown): string[] {
  return Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : [];
}
