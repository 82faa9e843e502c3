// The user's identity: a random identifier drawn once, and the display name that signs the change
// journal and exchange files.
import { estObjet, lireJson } from '../socle/json-sur';

export interface Identite {
  id: string;
  nom: string;
}

export const LONGUEUR_MAX_NOM = 80;

/** Runs of white space become one space; trimmed; at most 80 code points. */
export function normaliserNom(texte: string): string {
  const espace = texte.replace(/[\s\u0085]+/gu, ' ').trim();
  return [...espace].slice(0, LONGUEUR_MAX_NOM).join('').trim();
}

export function creerIdentite(nom: string, id: string): Identite | null {
  const n = normaliserNom(String(nom ?? ''));
  return n ? { id, nom: n } : null;
}

export function lireIdentite(texte: string | null | undefined): Identite | null {
  const v = lireJson(texte);
  if (!estObjet(v)) return null;
  const { id, nom } = v;
  if (typeof id !== 'string' || typeof nom !== 'string' || id === '') return null;
  return creerIdentite(nom, id);
}

/** The stored text: members `id` then `nom`. */
export function texteIdentite(identite: Identite): string {
  return JSON.stringify({ id: identite.id, nom: identite.nom });
}

/** Code points, not UTF-16 units: an emoji counts as one character. */
export function longueurCaracteres(texte: string): number {
  return [...texte].length;
}
