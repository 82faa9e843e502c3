// Canonical JSON text (members sorted, no white space): the one text that decides whether two
// records are the same, for the change journal, the exchange fingerprints and the editor's
// unsaved changes.

/** Canonical JSON: members sorted by UTF-16 code units, no white space outside strings. */
export function jsonCanonique(valeur: unknown): string {
  if (Array.isArray(valeur)) return '[' + valeur.map((v) => jsonCanonique(v)).join(',') + ']';
  if (valeur !== null && typeof valeur === 'object') {
    const objet = valeur as Record<string, unknown>;
    const cles = Object.keys(objet)
      .filter((k) => objet[k] !== undefined)
      .sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
    return '{' + cles.map((k) => JSON.stringify(k) + ':' + jsonCanonique(objet[k])).join(',') + '}';
  }
  // Functions and symbols have no JSON text either: like undefined, they are written as null.
  return JSON.stringify(valeur) ?? 'null';
}
