// The spreadsheet documents (.xlsx, .ods): one workbook with the grid to fill ("Évaluation"), the
// class grid of the restitutions ("Grille classe") and the evaluated competences ("Compétences"),
// built as arrays of rows from a document's content and written by the spreadsheet library.
// The libraries are handed in (the page's globals, or the modules in tests): this module imports
// nothing at run time, so the workspace bundle does not carry a second copy of them.
import type * as XLSXModule from 'xlsx';
import type JSZipModule from 'jszip';
import type { ContenuDocument } from '../modele/export';
import { nettoyerXml } from './xml';

export type FormatTableur = 'xlsx' | 'ods';
export interface Bibliotheques { XLSX: typeof XLSXModule; JSZip: typeof JSZipModule }

type Cellule = string | number | null;

export const FEUILLES = { evaluation: 'Évaluation', classe: 'Grille classe', competences: 'Compétences' } as const;
/** Height of the grid's header row, in points. */
export const HAUTEUR_ENTETE = 28;

/** The most a cell holds, in UTF-16 code units as spreadsheets count them (the library refuses more). */
export const LONGUEUR_CELLULE = 32767;

/**
 * A text as a cell can hold it: without the characters XML 1.0 forbids (a pasted control character
 * would otherwise reach the file escaped, or as a literal "_x0001_"), and cut with a visible "…"
 * when too long, never between the two halves of a character.
 */
export function texteCellule(t: string): string {
  const net = nettoyerXml(t);
  if (net.length <= LONGUEUR_CELLULE) return net;
  let n = LONGUEUR_CELLULE - 1;
  const u = net.charCodeAt(n - 1);
  if (u >= 0xd800 && u <= 0xdbff) n--;
  return `${net.slice(0, n)}…`;
}

/** Every text of the rows made fit for a cell. */
function cellules(lignes: Cellule[][]): Cellule[][] {
  return lignes.map((l) => l.map((v) => (typeof v === 'string' ? texteCellule(v) : v)));
}

/** Cuts a text to its first n characters (code points, never half of one). */
function debut(t: string, n: number): string {
  const c = [...t];
  return c.length <= n ? t : c.slice(0, n).join('');
}

/** Worksheet "Évaluation": the grid to fill, never any result. Returns the rows, the header row's index and the grid's width. */
export function feuilleEvaluation(c: ContenuDocument): { lignes: Cellule[][]; entete: number } {
  const lignes: Cellule[][] = [[(c.titre || 'Évaluation').toUpperCase()], []];
  for (const p of c.paires) lignes.push([p.label, p.value]);
  if (c.consignes) lignes.push([], ['Consignes / attendus', c.consignes]);
  lignes.push([]);
  const entete = lignes.length;
  lignes.push(c.colonnes.map((col) => col.h));
  for (const l of c.lignes) {
    lignes.push(c.colonnes.map((col): Cellule => {
      switch (col.key) {
        case 'niv':
        case 'obs':
          return '';
        case 'coef':
          return l.coef;
        default:
          return l[col.key];
      }
    }));
  }
  lignes.push([], ['Appréciation générale'], [], []);
  return { lignes, entete };
}

/** Worksheet "Grille classe": each student's level name per line. */
export function feuilleClasse(c: ContenuDocument): Cellule[][] {
  return [
    // An empty cell, not an empty text: the title may run over it when printed.
    [`Grille classe — ${c.titre || 'Évaluation'}`, null],
    ['Semestre', c.semestre],
    [c.nbPromotions > 1 ? 'Promotions' : 'Promotion', c.promotions],
    ['Livrables', c.livrables.join(' ; ')],
    [],
    ['Élève', ...c.lignes.map((l) => debut(l.comp.replace(/\n/g, ' / '), 90))],
    ['', ...c.lignes.map((l) => debut(l.lib, 70))],
    ...c.eleves.map((e) => [e.nom, ...c.lignes.map((l) => e.niveaux[l.key]?.niveau ?? '')]),
    [],
    ['Échelle', ...c.niveaux],
  ];
}

/** Worksheet "Compétences": one row per line. */
export function feuilleCompetences(c: ContenuDocument): Cellule[][] {
  return [['Bloc', 'Code', 'Compétence', 'EC retenus', 'Semestre'], ...c.lignes.map((l) => [l.bloc, l.code, l.lib, l.ec, c.semestre])];
}

/** The workbook of a document's content, ready to be written in either format. */
export function classeur(c: ContenuDocument, kind: FormatTableur, XLSX: typeof XLSXModule): XLSXModule.WorkBook {
  const wb = XLSX.utils.book_new();
  const { lignes, entete } = feuilleEvaluation(c);
  const ws = XLSX.utils.aoa_to_sheet(cellules(lignes));
  const nb = c.colonnes.length;
  ws['!merges'] = [{ s: { r: 0, c: 0 }, e: { r: 0, c: Math.max(1, nb - 1) } }];
  // Widths in characters. The OpenDocument writer turns them into pixels at 6 per character, which
  // LibreOffice shows about a fifth narrower than the same .xlsx: it gets the pixels a spreadsheet
  // draws for that many characters of its default font (7 each, plus 5 of margin).
  ws['!cols'] = c.colonnes.map((col) => (kind === 'ods' ? { wpx: (col.w + 2) * 7 + 5 } : { wch: col.w + 2 }));
  // The .xlsx writer reads points, the OpenDocument one only pixels.
  const rangees: XLSXModule.RowInfo[] = [];
  rangees[entete] = kind === 'ods' ? { hpx: Math.round((HAUTEUR_ENTETE * 400) / 3) / 100 } : { hpt: HAUTEUR_ENTETE };
  ws['!rows'] = rangees;
  XLSX.utils.book_append_sheet(wb, ws, FEUILLES.evaluation);
  if (c.eleves.length) {
    const wc = XLSX.utils.aoa_to_sheet(cellules(feuilleClasse(c)));
    const largeur = (wch: number) => (kind === 'ods' ? { wpx: wch * 7 + 5 } : { wch });
    wc['!cols'] = [largeur(26), ...c.lignes.map(() => largeur(12))];
    XLSX.utils.book_append_sheet(wb, wc, FEUILLES.classe);
  }
  const wk = XLSX.utils.aoa_to_sheet(cellules(feuilleCompetences(c)));
  // An OpenDocument table must declare its columns: declared here without any width.
  if (kind === 'ods') wk['!cols'] = [];
  XLSX.utils.book_append_sheet(wb, wk, FEUILLES.competences);
  return wb;
}

export const MIME_ODS = 'application/vnd.oasis.opendocument.spreadsheet';

/**
 * The OpenDocument package as readers expect it: the spreadsheet library puts `mimetype` third and
 * deflates it; the package is written again with `mimetype` first and stored. The other entries are
 * carried over as they are: JSZip writes an entry loaded with the compression asked for from its
 * compressed bytes and checksum, without inflating and deflating it again (which took most of the
 * export's time).
 */
export async function reemballerOds(octets: Uint8Array, JSZip: typeof JSZipModule): Promise<Uint8Array> {
  const source = await JSZip.loadAsync(octets);
  const sortie = new JSZip();
  sortie.file('mimetype', MIME_ODS, { compression: 'STORE' });
  for (const entree of Object.values(source.files)) {
    if (entree.dir || entree.name === 'mimetype') continue;
    sortie.files[entree.name] = entree;
  }
  return sortie.generateAsync({ type: 'uint8array', compression: 'DEFLATE', mimeType: MIME_ODS });
}

/** `buildXlsx(kind)`: the bytes of the workbook in the chosen format. */
export async function buildXlsx(kind: FormatTableur, c: ContenuDocument, libs: Bibliotheques): Promise<Uint8Array> {
  const wb = classeur(c, kind, libs.XLSX);
  const brut = libs.XLSX.write(wb, { bookType: kind, type: 'array', compression: true }) as ArrayBuffer;
  const octets = new Uint8Array(brut);
  return kind === 'ods' ? reemballerOds(octets, libs.JSZip) : octets;
}
