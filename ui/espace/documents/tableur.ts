// The spreadsheet documents (.xlsx, .ods): one workbook with the grid to fill ("Évaluation"), the
// class grid of the restitutions ("Grille classe") and the evaluated competences ("Compétences"),
// built as arrays of rows from a document's content, written by the spreadsheet library, then set
// up for paper in the package's XML (`mettreEnPage`).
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
/** Width of the observations and appreciation columns of "Grille classe", in characters. */
export const LARGEUR_COMMENTAIRE = 40;
/** The rows repeated at the top of each printed page of "Grille classe" (0-based): the two heading rows. */
export const TITRES_CLASSE: [number, number] = [5, 6];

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

/** A student's observations, one per observed line, each after its line's code. */
function observations(c: ContenuDocument, e: ContenuDocument['eleves'][number]): string {
  return c.lignes.flatMap((l) => {
    const obs = e.niveaux[l.key]?.obs.trim();
    return obs ? [l.code ? `${l.code} : ${obs}` : obs] : [];
  }).join('\n');
}

/** Worksheet "Grille classe": each student's level name per line, then the observations and the appreciation. */
export function feuilleClasse(c: ContenuDocument): Cellule[][] {
  return [
    // An empty cell, not an empty text: the title may run over it when printed.
    [`Grille classe — ${c.titre || 'Évaluation'}`, null],
    ['Semestre', c.semestre],
    [c.nbPromotions > 1 ? 'Promotions' : 'Promotion', c.promotions],
    ['Livrables', c.livrables.join(' ; ')],
    [],
    // The line's code beside its cut wording, so that a cut wording can still be found.
    ['Élève', ...c.lignes.map((l) => [l.code, debut(l.comp.replace(/\n/g, ' / '), 90)].filter(Boolean).join(' — ')), 'Observations', 'Appréciation générale'],
    ['', ...c.lignes.map((l) => debut(l.lib, 70))],
    ...c.eleves.map((e) => [e.nom, ...c.lignes.map((l) => e.niveaux[l.key]?.niveau ?? ''), observations(c, e), e.appr]),
    [],
    ['Échelle', ...c.niveaux],
  ];
}

/** Worksheet "Compétences": one row per line. */
export function feuilleCompetences(c: ContenuDocument): Cellule[][] {
  return [['Bloc', 'Code', 'Compétence', 'EC retenus', 'Semestre'], ...c.lignes.map((l) => [l.bloc, l.code, l.lib, l.ec, c.semestre])];
}

/**
 * Whether a row's texts are wrapped: rows with a text beyond their first cell. A title or a label
 * alone in the first cell runs over the empty cells beside it instead.
 */
export function ligneRenvoyee(ligne: Cellule[]): boolean {
  return ligne.slice(1).some((v) => typeof v === 'string' && v !== '');
}

/**
 * The lines a text takes once wrapped in a column `largeur` characters wide: greedy by words, each
 * character counted as wide as a digit (wider than most letters), so that it errs on the tall side.
 */
export function lignesRenvoyees(t: string, largeur: number): number {
  const place = Math.max(1, Math.floor(largeur) - 1);
  let n = 0;
  for (const paragraphe of t.split('\n')) {
    let x = 0;
    n++;
    for (const mot of paragraphe.split(' ')) {
      const m = [...mot].length;
      if (x > 0 && x + 1 + m > place) {
        n++;
        x = 0;
      }
      x += (x > 0 ? 1 : 0) + m;
      for (; x > place; x -= place) n++;
    }
  }
  return n;
}

/** Width of a column without its own, in characters. */
const LARGEUR_DEFAUT = 8.43;
/** Height of a line of text, in points, and the most a row may be. */
const HAUTEUR_LIGNE = 16;
const HAUTEUR_MAX = 409;

/**
 * The heights, in points, of the wrapped rows that need more than one line. For .xlsx only:
 * LibreOffice does not measure rows when it opens one (an OpenDocument row without a height is
 * measured), so they are set from an estimate.
 */
function hauteursRenvoi(lignes: Cellule[][], largeurs: number[], rangees: XLSXModule.RowInfo[], sauf: number[]): void {
  lignes.forEach((ligne, r) => {
    if (sauf.includes(r) || !ligneRenvoyee(ligne)) return;
    const n = Math.max(...ligne.map((v, i) => (typeof v === 'string' ? lignesRenvoyees(v, largeurs[i] ?? LARGEUR_DEFAUT) : 1)));
    if (n > 1) rangees[r] = { hpt: Math.min(HAUTEUR_MAX, n * HAUTEUR_LIGNE) };
  });
}

/** Column widths of "Compétences", in characters. */
const LARGEURS_COMPETENCES = [8, 16, 60, 24, 10];

/** The workbook of a document's content, ready to be written in either format. */
export function classeur(c: ContenuDocument, kind: FormatTableur, XLSX: typeof XLSXModule): XLSXModule.WorkBook {
  const wb = XLSX.utils.book_new();
  const largeur = (wch: number) => (kind === 'ods' ? { wpx: wch * 7 + 5 } : { wch });
  const { lignes, entete } = feuilleEvaluation(c);
  const textes = cellules(lignes);
  const ws = XLSX.utils.aoa_to_sheet(textes);
  const nb = c.colonnes.length;
  ws['!merges'] = [{ s: { r: 0, c: 0 }, e: { r: 0, c: Math.max(1, nb - 1) } }];
  // Widths in characters. The OpenDocument writer turns them into pixels at 6 per character, which
  // LibreOffice shows about a fifth narrower than the same .xlsx: it gets the pixels a spreadsheet
  // draws for that many characters of its default font (7 each, plus 5 of margin).
  ws['!cols'] = c.colonnes.map((col) => (kind === 'ods' ? { wpx: (col.w + 2) * 7 + 5 } : { wch: col.w + 2 }));
  // The .xlsx writer reads points, the OpenDocument one only pixels.
  const rangees: XLSXModule.RowInfo[] = [];
  rangees[entete] = kind === 'ods' ? { hpx: Math.round((HAUTEUR_ENTETE * 400) / 3) / 100 } : { hpt: HAUTEUR_ENTETE };
  if (kind === 'xlsx') hauteursRenvoi(textes, c.colonnes.map((col) => col.w + 2), rangees, [entete]);
  ws['!rows'] = rangees;
  XLSX.utils.book_append_sheet(wb, ws, FEUILLES.evaluation);
  const titres: [number, number][] = [[entete, entete]];
  if (c.eleves.length) {
    const textesClasse = cellules(feuilleClasse(c));
    const wc = XLSX.utils.aoa_to_sheet(textesClasse);
    const largeurs = [26, ...c.lignes.map(() => 12), LARGEUR_COMMENTAIRE, LARGEUR_COMMENTAIRE];
    wc['!cols'] = largeurs.map(largeur);
    if (kind === 'xlsx') hauteursRenvoi(textesClasse, largeurs, (wc['!rows'] = []), []);
    XLSX.utils.book_append_sheet(wb, wc, FEUILLES.classe);
    titres.push(TITRES_CLASSE);
  }
  const textesCompetences = cellules(feuilleCompetences(c));
  const wk = XLSX.utils.aoa_to_sheet(textesCompetences);
  // Wide enough for the wordings to wrap on few lines.
  wk['!cols'] = LARGEURS_COMPETENCES.map(largeur);
  if (kind === 'xlsx') hauteursRenvoi(textesCompetences, LARGEURS_COMPETENCES, (wk['!rows'] = []), []);
  XLSX.utils.book_append_sheet(wb, wk, FEUILLES.competences);
  titres.push([0, 0]);
  // Printed on paper: the header rows repeated on each page (the print titles, written by the
  // library only in .xlsx; the OpenDocument header rows are set by `mettreEnPage`), narrow margins.
  wb.Workbook = {
    Names: titres.map(([a, b], i) => ({ Name: '_xlnm.Print_Titles', Sheet: i, Ref: `'${wb.SheetNames[i]!.replace(/'/g, "''")}'!$${a + 1}:$${b + 1}` })),
  };
  for (const nom of wb.SheetNames) wb.Sheets[nom]!['!margins'] = { left: 0.5, right: 0.5, top: 0.5, bottom: 0.5, header: 0.3, footer: 0.3 };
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
export async function reemballerOds(source: JSZipModule, JSZip: typeof JSZipModule): Promise<Uint8Array> {
  const sortie = new JSZip();
  sortie.file('mimetype', MIME_ODS, { compression: 'STORE' });
  for (const entree of Object.values(source.files)) {
    if (entree.dir || entree.name === 'mimetype') continue;
    sortie.files[entree.name] = entree;
  }
  return sortie.generateAsync({ type: 'uint8array', compression: 'DEFLATE', mimeType: MIME_ODS });
}

/** Each worksheet's rows repeated on every printed page (0-based, first and last), from the workbook's print titles. */
function lignesTitres(wb: XLSXModule.WorkBook): [number, number][] {
  return wb.SheetNames.map((_, i) => {
    const m = /!\$(\d+):\$(\d+)$/.exec(wb.Workbook?.Names?.find((n) => n.Name === '_xlnm.Print_Titles' && n.Sheet === i)?.Ref ?? '');
    if (!m) throw new Error(`feuille ${i + 1} sans lignes d'en-tête`);
    return [Number(m[1]) - 1, Number(m[2]) - 1];
  });
}

/** The rule of `ligneRenvoyee` on a written .xlsx row: a text in a cell beyond column A. */
function renvoiXlsx(rangee: string): boolean {
  return /<c r="(?!A\d)[A-Z]+\d+" t="str"[^>]*><v[^>]*>[^<]/.test(rangee);
}

/** The rule of `ligneRenvoyee` on a written OpenDocument row: a text in a cell after the first. */
function renvoiOds(rangee: string): boolean {
  return rangee.split('<table:table-cell').slice(2).some((cellule) => /^ office:value-type="string"><text:p>(?!<\/text:p>)/.test(cellule));
}

/** The .xlsx cell style that wraps text, top-aligned. */
const XF_RENVOI = '<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0" applyAlignment="1"><alignment vertical="top" wrapText="1"/></xf>';

/** Rewrites one XML part of the package, failing loudly when the expected markup is not found. */
async function modifier(zip: JSZipModule, partie: string, changer: (t: string) => string): Promise<void> {
  const f = zip.file(partie);
  if (!f) throw new Error(`${partie} absent`);
  zip.file(partie, changer(await f.async('string')));
}

/** Replaces `motif` once, or fails: the library's markup changed under us. */
function remplacer(t: string, motif: RegExp | string, par: string | ((...m: string[]) => string), partie: string): string {
  const trouve = typeof motif === 'string' ? t.includes(motif) : motif.test(t);
  if (!trouve) throw new Error(`${partie} : ${String(motif)} introuvable`);
  return t.replace(motif, par as string);
}

/**
 * The print setup the spreadsheet library does not write: landscape A4 fitted to the page's width
 * (as many pages down as needed), and the texts of the rows that `ligneRenvoyee` chooses wrapped
 * and top-aligned, so that no text is cut at a column edge. In
 * OpenDocument also the header rows repeated on each page (the library writes the .xlsx print
 * titles itself). Fitting to the width is OpenDocument 1.3 (`style:scale-to-X`): the package is
 * declared 1.3, which its parts, as written, also are.
 */
export async function mettreEnPage(zip: JSZipModule, kind: FormatTableur, titres: [number, number][]): Promise<void> {
  if (kind === 'xlsx') {
    let xf = 0;
    await modifier(zip, 'xl/styles.xml', (t) => remplacer(t, /<cellXfs count="(\d+)">([\s\S]*?)<\/cellXfs>/, (_m, n, xfs) => {
      xf = Number(n);
      return `<cellXfs count="${xf + 1}">${xfs}${XF_RENVOI}</cellXfs>`;
    }, 'styles.xml'));
    for (let i = 1; i <= titres.length; i++) {
      const partie = `xl/worksheets/sheet${i}.xml`;
      await modifier(zip, partie, (t) => {
        // Children in the schema's order: sheetPr first, pageSetup right after pageMargins.
        let x = remplacer(t, /(<worksheet[^>]*>)/, '$1<sheetPr><pageSetUpPr fitToPage="1"/></sheetPr>', partie);
        x = remplacer(x, /(<pageMargins[^>]*\/>)/, '$1<pageSetup paperSize="9" orientation="landscape" fitToWidth="1" fitToHeight="0"/>', partie);
        return x.replace(/<row\b[^>]*>[\s\S]*?<\/row>/g, (rangee) => (!renvoiXlsx(rangee) ? rangee : rangee.replace(/(<c r="[A-Z]+\d+") t="str"/g, `$1 s="${xf}" t="str"`)));
      });
    }
    return;
  }
  const version13 = (t: string) => t.replace(/(office|manifest):version="1\.2"/g, '$1:version="1.3"');
  for (const p of ['meta.xml', 'META-INF/manifest.xml']) if (zip.file(p)) await modifier(zip, p, version13);
  await modifier(zip, 'styles.xml', (t) => remplacer(version13(t), '<office:master-styles>',
    '<office:automatic-styles><style:page-layout style:name="mp1"><style:page-layout-properties fo:page-width="29.7cm" fo:page-height="21cm" style:print-orientation="landscape" fo:margin="1.2cm" style:scale-to-X="1"/></style:page-layout></office:automatic-styles><office:master-styles>', 'styles.xml'));
  await modifier(zip, 'content.xml', (t) => {
    let x = remplacer(version13(t), '</office:automatic-styles>',
      '<style:style style:name="ceRenvoi" style:family="table-cell"><style:table-cell-properties fo:wrap-option="wrap" style:vertical-align="top"/></style:style></office:automatic-styles>', 'content.xml');
    let feuille = 0;
    x = x.replace(/(<table:table [^>]*>)([\s\S]*?)(<\/table:table>)/g, (_m, ouverture: string, corps: string, fermeture: string) => {
      const [a, b] = titres[feuille++] ?? [-1, -1];
      let r = -1;
      const rangees = corps.replace(/<table:table-row\b[^>]*>[\s\S]*?<\/table:table-row>/g, (rangee) => {
        r += Number(/table:number-rows-repeated="(\d+)"/.exec(rangee.slice(0, rangee.indexOf('>')))?.[1] ?? 1);
        const texte = !renvoiOds(rangee) ? rangee : rangee.replace(/<table:table-cell office:value-type="string"/g, '<table:table-cell table:style-name="ceRenvoi" office:value-type="string"');
        return `${r === a ? '<table:table-header-rows>' : ''}${texte}${r === b ? '</table:table-header-rows>' : ''}`;
      });
      if (r < b) throw new Error(`content.xml : feuille ${feuille} sans ses lignes d'en-tête`);
      return ouverture + rangees + fermeture;
    });
    if (feuille !== titres.length) throw new Error(`content.xml : ${feuille} feuilles au lieu de ${titres.length}`);
    return x;
  });
}

/** `buildXlsx(kind)`: the bytes of the workbook in the chosen format, set up for printing. */
export async function buildXlsx(kind: FormatTableur, c: ContenuDocument, libs: Bibliotheques): Promise<Uint8Array> {
  const wb = classeur(c, kind, libs.XLSX);
  const brut = libs.XLSX.write(wb, { bookType: kind, type: 'array', compression: true }) as ArrayBuffer;
  const zip = await libs.JSZip.loadAsync(new Uint8Array(brut));
  await mettreEnPage(zip, kind, lignesTitres(wb));
  return kind === 'ods' ? reemballerOds(zip, libs.JSZip) : zip.generateAsync({ type: 'uint8array', compression: 'DEFLATE' });
}
