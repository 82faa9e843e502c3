// Comparison keys of the names and codes people type, for both bundles: accents and case never make
// two of them differ.

/**
 * What becomes of white space in a key: `replier`, runs become one space and the ends go (names
 * typed on two computers, or pasted); `rogner`, only the ends go (the workspace's names and codes,
 * where inner spacing is part of a code); `garder`, kept as typed (a search, matched as typed).
 */
export type Espaces = 'replier' | 'rogner' | 'garder';

// After decomposition, the combining accents and the accents standing alone (´ ¨ ^ ·) that text
// pasted from documents carries.
const ACCENTS = /[\p{Diacritic}\u0300-\u036f]/gu;

/** The comparison key of a name: decomposed (NFD), accents removed, in lower case; null and undefined are empty. */
export function normaliserComparaison(v: unknown, espaces: Espaces = 'replier'): string {
  const cle = (v == null ? '' : String(v)).normalize('NFD').replace(ACCENTS, '').toLowerCase();
  if (espaces === 'replier') return cle.replace(/\s+/gu, ' ').trim();
  return espaces === 'rogner' ? cle.trim() : cle;
}
