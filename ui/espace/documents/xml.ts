// Text put into the XML parts of the text documents. Whatever the teacher typed or pasted must give
// well-formed XML 1.0: the markup characters become entities, and the characters XML 1.0 cannot
// carry at all (controls other than tab, line feed and carriage return, lone surrogate halves,
// U+FFFE and U+FFFF) are dropped, since no reader opens a part holding them.
import type { CleColonne } from '../modele/export';

const INTERDITS = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

/** The text without the characters XML 1.0 forbids. */
export function nettoyerXml(t: string): string {
  return t.replace(INTERDITS, '');
}

/** Text escaped for an XML text node or attribute value. */
export function echapper(t: unknown): string {
  return nettoyerXml(String(t ?? ''))
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;');
}

const HORS_LATIN1 = /[^\u0000-\u00FF]/u;
const HORS_LATIN1_TOUS = /[^\u0000-\u00FF]/gu;

/**
 * Escaped text (see `echapper`) whose characters beyond Latin-1 are written as numeric character
 * references, rebuilt then from its character codes: a script engine keeps a string of Latin-1
 * characters in one byte per character, so the part joined from such strings takes half the memory.
 */
export function echapperLatin1(t: unknown): string {
  const e = echapper(t);
  if (!HORS_LATIN1.test(e)) return e;
  const r = e.replace(HORS_LATIN1_TOUS, (c) => `&#${c.codePointAt(0)!};`);
  const codes = new Uint8Array(r.length);
  for (let i = 0; i < r.length; i++) codes[i] = r.charCodeAt(i);
  let sortie = '';
  for (let i = 0; i < codes.length; i += 8192) sortie += String.fromCharCode.apply(null, codes.subarray(i, i + 8192) as unknown as number[]);
  return sortie;
}

/** The text's lines: split at line feeds, a carriage return (alone or before a line feed) counting as one. */
export function lignesTexte(t: unknown): string[] {
  return String(t ?? '').replace(/\r\n?/g, '\n').split('\n');
}

export const DECLARATION = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';

/**
 * The text documents' column weights (the spreadsheets keep the sheet's own): the observations and
 * the wordings get the room that keeps a line of usual length to a few printed lines, the gauge
 * what it is drawn in, so that a sheet of twelve lines fits one landscape page.
 */
const POIDS_TEXTE: Record<CleColonne, number> = { ecn: 9, comp: 28, livr: 10, lib: 23, coef: 5, niv: 18, obs: 34 };

/** The widths of a text document's columns for a table `total` twips wide. */
export function largeursTexte(total: number, colonnes: readonly { key: CleColonne }[]): number[] {
  return largeursColonnes(total, colonnes.map((col) => POIDS_TEXTE[col.key]));
}

/** Column widths: total × weight ÷ sum of the weights, each rounded. */
export function largeursColonnes(total: number, poids: readonly number[]): number[] {
  const somme = poids.reduce((s, w) => s + w, 0) || 1;
  return poids.map((w) => Math.round((total * w) / somme));
}
